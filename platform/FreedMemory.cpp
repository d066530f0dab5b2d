// FreedMemory: malloc_trim (nothing under the address sanitizer).
#include "platform/FreedMemory.h"

#include <malloc.h>

namespace platform
{
void returnFreedMemory()
{
#if !defined(__SANITIZE_ADDRESS__)
    malloc_trim(0);
#endif
}
} // namespace platform
