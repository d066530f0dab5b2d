// CBaseObject: the reference count shared by views, bitmaps, fonts and drawing contexts, and
// SharedPointer, the holder that keeps one reference.
//
// A new object carries one reference, which belongs to whoever created it. remember() adds one,
// forget() drops one and deletes the object at the last. Handing an object to a container hands
// over that first reference; the container can give it back without releasing it (detach
// without release), after which the caller owns it again.
#pragma once

#include <cstdint>
#include <utility>

class CBaseObject
{
public:
    CBaseObject() = default;
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;
    virtual ~CBaseObject() = default;

    void remember() { ++refCount_; }
    void forget()
    {
        if (--refCount_ == 0) delete this;
    }
    int32_t getNbReference() const { return refCount_; }

private:
    int32_t refCount_ = 1;
};

template <typename T>
class SharedPointer
{
public:
    SharedPointer() = default;
    // Takes a new reference to p (the caller keeps its own).
    explicit SharedPointer(T* p) : p_(p)
    {
        if (p_) p_->remember();
    }
    SharedPointer(const SharedPointer& o) : SharedPointer(o.p_) {}
    SharedPointer(SharedPointer&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <typename U>
    SharedPointer(const SharedPointer<U>& o) : SharedPointer(o.get())
    {
    }
    ~SharedPointer()
    {
        if (p_) p_->forget();
    }
    SharedPointer& operator=(const SharedPointer& o)
    {
        reset(o.p_);
        return *this;
    }
    SharedPointer& operator=(SharedPointer&& o) noexcept
    {
        if (this != &o)
        {
            if (p_) p_->forget();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    // Holds p (taking a new reference) and drops the old one.
    void reset(T* p = nullptr)
    {
        if (p) p->remember();
        if (p_) p_->forget();
        p_ = p;
    }
    // Takes over the reference the caller holds (no remember).
    static SharedPointer adopt(T* p)
    {
        SharedPointer s;
        s.p_ = p;
        return s;
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// A new object whose only reference the returned pointer holds.
template <typename T, typename... Args>
SharedPointer<T> makeOwned(Args&&... args)
{
    return SharedPointer<T>::adopt(new T(std::forward<Args>(args)...));
}
