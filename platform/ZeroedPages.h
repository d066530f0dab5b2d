// ZeroedPages: zero-filled memory straight from the system's page allocator, for buffers of
// megabytes.
//
// The system hands out pages that read as zero and takes a page of memory for one only when it
// is first written, unless the pages are asked for at once (`Pages::Taken`): then every page is
// backed when the call returns, and no later write into it waits for the system (a page fault in
// an audio block costs microseconds each, hundreds of them a block). (The C allocator gives the
// same for a fresh large block, but after freeing blocks of that size it serves the next ones from
// its heap, clearing them: every page then counts from the start.) Under the address sanitizer the
// memory comes from calloc instead, so that the sanitizer checks every access.
#pragma once

#include <cstddef>

namespace platform
{
enum class Pages
{
    OnFirstWrite, // a page takes memory when it is first written
    Taken,        // every page takes memory now
};

// `bytes` of zeros; null when bytes is 0 or the memory cannot be had.
void* allocateZeroedPages(size_t bytes, Pages pages = Pages::OnFirstWrite);
// Gives back what allocateZeroedPages gave for the same `bytes`; null does nothing.
void freeZeroedPages(void* memory, size_t bytes);
} // namespace platform
