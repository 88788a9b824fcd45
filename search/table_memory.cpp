// The main table's memory: mapped in huge pages, touched or zeroed by one worker per core in the background.
#include "search/table_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace velkoro {

namespace {

constexpr size_t huge_page = size_t{2} << 20;
constexpr size_t small_page = 4096;
// Zeroing this much takes a few milliseconds on one core: not worth a thread, and the caller may go on at once.
constexpr size_t zero_at_once = size_t{64} << 20;
// Each worker takes at least this much, so that a mid-sized table does not wake every core.
constexpr size_t share_minimum = size_t{32} << 20;
constexpr unsigned workers_maximum = 64;

size_t whole_huge_pages(size_t bytes) { return (bytes + huge_page - 1) / huge_page * huge_page; }

// Zeroes a share, or faults its pages in for writing by an atomic add of nothing to the first word of each: no
// write of anyone else is lost, so the table may be used while that runs. Touching stops early when given up.
void do_share(char* begin, char* end, bool zeroing, const std::atomic<bool>* give_up) {
    if (zeroing) {
        memset(begin, 0, static_cast<size_t>(end - begin));
        return;
    }
    for (char* page = begin; page < end; page += small_page) {
        if ((page - begin) % huge_page == 0 && give_up->load(std::memory_order_relaxed)) return;
#if defined(__cpp_lib_atomic_ref)
        std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t*>(page)).fetch_add(0, std::memory_order_relaxed);
#else
        // Standard libraries without atomic_ref (the web build's): the compiler's atomic does the same.
        __atomic_fetch_add(reinterpret_cast<uint64_t*>(page), 0, __ATOMIC_RELAXED);
#endif
    }
}

}  // namespace

void table_memory_work::start(void* memory, size_t bytes, bool zeroing) {
    give_up();
    memory_ = memory;
    zeroing_ = zeroing;
    give_up_.store(false, std::memory_order_relaxed);
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, workers_maximum);
    const size_t count = std::clamp<size_t>(bytes / share_minimum, 1, cores);
    const size_t part = whole_huge_pages(bytes / count);
    char* const base = static_cast<char*>(memory);
    for (size_t begin = 0; begin < bytes; begin += part) {
        char* const first = base + begin;
        char* const last = base + std::min(bytes, begin + part);
        try {
            workers_.emplace_back(do_share, first, last, zeroing, &give_up_);
        } catch (...) {
            do_share(first, last, zeroing, &give_up_);  // no thread to be had: this one does the share
        }
    }
}

void table_memory_work::wait() {
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    memory_ = nullptr;
}

// Touching stops at its next huge page; zeroing always ends its share, since the memory is read after it.
void table_memory_work::give_up() {
    if (!zeroing_) give_up_.store(true, std::memory_order_relaxed);
    wait();
}

void* table_memory_take(table_memory_work& work, size_t bytes) {
    bytes = whole_huge_pages(bytes);
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    madvise(memory, bytes, MADV_HUGEPAGE);
    work.start(memory, bytes, false);
    return memory;
}

void table_memory_free(table_memory_work& work, void* memory, size_t bytes) {
    if (!memory) return;
    if (work.on(memory)) work.give_up();
    munmap(memory, whole_huge_pages(bytes));
}

void table_memory_zero(table_memory_work& work, void* memory, size_t bytes) {
    bytes = whole_huge_pages(bytes);
    if (bytes <= zero_at_once) {
        if (work.on(memory)) work.give_up();
        memset(memory, 0, bytes);
        return;
    }
    work.start(memory, bytes, true);
}

void table_memory_ready(table_memory_work& work) { work.wait(); }

}  // namespace velkoro
