// Memory for the main transposition table: huge pages where the system gives them, made ready by all cores at
// once behind the caller's back.
#pragma once

#include <cstddef>

namespace velkoro {

// Zeroed memory of at least `bytes` (whole huge pages), or nullptr. Its pages are touched in the background:
// a search should not stop for the system to find memory, and threads faulting pages together wait on each
// other in the kernel. The memory may be used at once; table_memory_ready() waits for the touching.
void* table_memory_take(size_t bytes);
// Gives the memory of table_memory_take back; its background work, if any, is given up first.
void table_memory_free(void* memory, size_t bytes);
// Zeroes memory of table_memory_take. A small table is zeroed before the call returns; a large one in the
// background, and until table_memory_ready() returns nothing may read or write it.
void table_memory_zero(void* memory, size_t bytes);
// Waits until the background work of this thread's table is done.
void table_memory_ready();

}  // namespace velkoro
