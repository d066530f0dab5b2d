// ZeroedPages: anonymous private mappings (calloc under the address sanitizer).
#include "platform/ZeroedPages.h"

#include <sys/mman.h>

#include <cstdlib>

namespace platform
{
#if defined(__SANITIZE_ADDRESS__)
void* allocateZeroedPages(size_t bytes)
{
    return bytes > 0 ? std::calloc(bytes, 1) : nullptr;
}

void freeZeroedPages(void* memory, size_t)
{
    std::free(memory);
}
#else
void* allocateZeroedPages(size_t bytes)
{
    if (bytes == 0) return nullptr;
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

void freeZeroedPages(void* memory, size_t bytes)
{
    if (memory != nullptr) munmap(memory, bytes);
}
#endif
} // namespace platform
