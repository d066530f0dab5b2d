// FreedMemory: gives the system back the pages that the C allocator holds free.
//
// Once a large block has been freed, the allocator serves later blocks of up to that size from its
// own heap (its threshold for blocks mapped on their own follows the largest one freed), and keeps
// their pages when they are freed in turn: a process that now and then makes a large temporary (a
// skin picture decoded at full size before it is scaled) keeps those pages resident for good. This
// releases every free page of the allocator's heaps. Under the address sanitizer, whose allocator
// keeps its own, it does nothing.
#pragma once

namespace platform
{
void returnFreedMemory();
} // namespace platform
