// ZeroedPages: anonymous private mappings, populated when asked (calloc under the address
// sanitizer, so that it checks every access).
#include "platform/ZeroedPages.h"

#include <sys/mman.h>

#include <cstdlib>

namespace platform
{
#if defined(__SANITIZE_ADDRESS__)
void* allocateZeroedPages(size_t bytes, Pages pages)
{
    void* memory = bytes > 0 ? std::calloc(bytes, 1) : nullptr;
    // The sanitizer's calloc may hand out fresh pages unwritten; a plain memset of zeros after
    // calloc is dropped by the compiler, so each page is written through a volatile pointer.
    if (memory != nullptr && pages == Pages::Taken)
    {
        volatile unsigned char* page = static_cast<volatile unsigned char*>(memory);
        for (size_t i = 0; i < bytes; i += 4096) page[i] = 0;
    }
    return memory;
}

void freeZeroedPages(void* memory, size_t)
{
    std::free(memory);
}
#else
void* allocateZeroedPages(size_t bytes, Pages pages)
{
    if (bytes == 0) return nullptr;
    // A populated private writable mapping has every page backed by memory of its own (not the
    // shared zero page), so that writes take no fault.
    const int populate = pages == Pages::Taken ? MAP_POPULATE : 0;
    void* memory =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | populate, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

void freeZeroedPages(void* memory, size_t bytes)
{
    if (memory != nullptr) munmap(memory, bytes);
}
#endif
} // namespace platform
