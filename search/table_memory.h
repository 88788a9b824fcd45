// Memory for the main transposition table: huge pages where the system gives them, made ready by all cores at
// once behind the caller's back.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace velkoro {

// The background work on one table's memory: its workers, each on its own share. Touching may be given up;
// zeroing always ends its share, since the memory is read after it.
class table_memory_work {
  public:
    table_memory_work() = default;
    ~table_memory_work() { give_up(); }
    table_memory_work(const table_memory_work&) = delete;
    table_memory_work& operator=(const table_memory_work&) = delete;

    void start(void* memory, size_t bytes, bool zeroing);
    void wait();
    void give_up();
    bool on(const void* memory) const { return memory_ != nullptr && memory_ == memory; }

  private:
    std::vector<std::thread> workers_;
    std::atomic<bool> give_up_{false};
    bool zeroing_ = false;
    const void* memory_ = nullptr;
};

// Zeroed memory of at least `bytes` (whole huge pages), or nullptr. Its pages are touched in the background:
// a search should not stop for the system to find memory, and threads faulting pages together wait on each
// other in the kernel. The memory may be used at once; table_memory_ready() waits for the touching.
void* table_memory_take(table_memory_work& work, size_t bytes);
// Gives the memory of table_memory_take back; its background work, if any, is given up first.
void table_memory_free(table_memory_work& work, void* memory, size_t bytes);
// Zeroes memory of table_memory_take. A small table is zeroed before the call returns; a large one in the
// background, and until table_memory_ready() returns nothing may read or write it.
void table_memory_zero(table_memory_work& work, void* memory, size_t bytes);
// Waits until the background work on the table is done.
void table_memory_ready(table_memory_work& work);

}  // namespace velkoro
