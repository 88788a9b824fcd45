// The helper threads: created once per Threads setting, parked on a condition variable between searches.
#include "search/threads.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "board/position.h"
#include "eval/pawn.h"
#include "movegen/generators.h"
#include "search/control.h"
#include "search/limits.h"
#include "search/root.h"
#include "search/state.h"
#include "search/tablebase.h"
#include "search/transposition.h"

namespace velkoro {

thread_local constinit int thread_number = 0;
bool helpers_enabled = true;

namespace {

// A deep search needs room for its frames (a move list and a picker in each) beside the thread's own records.
constexpr size_t helper_stack_size = 64 * 1024 * 1024;

enum class job { none, search, forget, quit };

// What the main thread hands its helpers at the start of a search.
struct root_copy {
    board_root board;
    table_view table;
    search_limits limits;
    tablebase_root_ranks tablebase;
};
root_copy shared_root;

std::atomic<bool> stop_signal{false};
std::atomic<uint64_t> main_nodes{0};  // the main thread's count, as it last told it

struct helper {
    int number = 0;
    pthread_t thread{};
    std::mutex mutex;
    std::condition_variable wake;
    job task = job::none;  // set by the main thread, cleared by the helper when done
    std::atomic<uint64_t> nodes{0};
    helper_result result{};
};

std::vector<std::unique_ptr<helper>> helpers;
thread_local constinit helper* own_slot = nullptr;  // a helper's own entry
// Only the thread that runs the protocol's searches has helpers; a solo thread searches alone.
thread_local constinit bool solo_thread = false;

void take_root() {
    BOARD.start_from(shared_root.board);
    SEARCH.stack_clear();
    table_use(shared_root.table);
    LIMITS = shared_root.limits;
    tablebase_root = shared_root.tablebase;
    node_limit = 0;  // the main thread counts the nodes of all
}

void* helper_main(void* argument) {
    helper& h = *static_cast<helper*>(argument);
    thread_number = h.number;
    own_slot = &h;
    pawn_zobrist_thread_start();
    forget_thread_learning();
    for (;;) {
        job task;
        {
            std::unique_lock lock(h.mutex);
            h.wake.wait(lock, [&h] { return h.task != job::none; });
            task = h.task;
        }
        if (task == job::quit) return nullptr;
        if (task == job::search) {
            take_root();
            helper_search();
            h.nodes.store(node_count(), std::memory_order_relaxed);
            h.result = {static_cast<uint32_t>(root_move), root_value, root_completed};
        }
        if (task == job::forget) forget_thread_learning();
        {
            std::lock_guard lock(h.mutex);
            h.task = job::none;
        }
        h.wake.notify_all();
    }
}

void give(helper& h, job task) {
    {
        std::lock_guard lock(h.mutex);
        h.task = task;
    }
    h.wake.notify_all();
}

void wait_idle(helper& h) {
    std::unique_lock lock(h.mutex);
    h.wake.wait(lock, [&h] { return h.task == job::none; });
}

bool thread_create(pthread_t& thread, void* (*start)(void*), void* argument) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, helper_stack_size);
    const bool started = pthread_create(&thread, &attributes, start, argument) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

bool helper_create(helper& h) { return thread_create(h.thread, helper_main, &h); }

struct solo_job {
    int index;
    void (*body)(int, void*);
    void* context;
    pthread_t thread;
};

void* solo_main(void* argument) {
    solo_job& job = *static_cast<solo_job*>(argument);
    solo_thread = true;
    pawn_zobrist_thread_start();
    forget_thread_learning();
    job.body(job.index, job.context);
    table_release();
    return nullptr;
}

}  // namespace

void threads_set(int count) {
    if (count < 1) count = 1;
    if (count > threads_maximum) count = threads_maximum;
    while (static_cast<int>(helpers.size()) > count - 1) {
        helper& h = *helpers.back();
        give(h, job::quit);
        pthread_join(h.thread, nullptr);
        helpers.pop_back();
    }
    while (static_cast<int>(helpers.size()) < count - 1) {
        auto h = std::make_unique<helper>();
        h->number = static_cast<int>(helpers.size()) + 1;
        if (!helper_create(*h)) break;  // fewer threads than asked beats none
        helpers.push_back(std::move(h));
    }
}

int threads_count() { return static_cast<int>(helpers.size()) + 1; }

void helpers_start() {
    if (!helpers_enabled || helpers.empty() || solo_thread) return;
    shared_root.board = BOARD.root();
    shared_root.table = table_current();
    shared_root.limits = LIMITS;
    shared_root.tablebase = tablebase_root;
    stop_signal.store(false, std::memory_order_relaxed);
    main_nodes.store(0, std::memory_order_relaxed);
    for (auto& h : helpers) {
        h->nodes.store(0, std::memory_order_relaxed);
        give(*h, job::search);
    }
}

void helpers_stop() {
    if (solo_thread) return;
    stop_signal.store(true, std::memory_order_relaxed);
    for (auto& h : helpers) wait_idle(*h);
}

uint64_t helpers_nodes() {
    if (solo_thread) return 0;
    uint64_t nodes = 0;
    for (const auto& h : helpers) nodes += h->nodes.load(std::memory_order_relaxed);
    return nodes;
}

void main_nodes_publish(uint64_t nodes) {
    if (!helpers.empty() && !solo_thread) main_nodes.store(nodes, std::memory_order_relaxed);
}

bool helpers_better(int32_t depth, int32_t value, helper_result& result) {
    if (solo_thread || !helpers_enabled) return false;
    bool found = false;
    for (const auto& h : helpers) {
        const helper_result& r = h->result;
        if (r.move && r.depth > depth && r.value > value && (!found || r.depth > result.depth)) {
            result = r;
            found = true;
        }
    }
    return found;
}

void helpers_forget() {
    for (auto& h : helpers) give(*h, job::forget);
    for (auto& h : helpers) wait_idle(*h);
}

void run_solo_threads(int count, void (*body)(int, void*), void* context) {
    std::vector<solo_job> jobs(static_cast<size_t>(count));
    int started = 0;
    for (int i = 0; i < count; ++i) {
        jobs[i] = {i, body, context, {}};
        if (thread_create(jobs[i].thread, solo_main, &jobs[i]))
            ++started;
        else
            break;
    }
    for (int i = 0; i < started; ++i) pthread_join(jobs[i].thread, nullptr);
}

bool helpers_told_to_stop() {
    if (stop_signal.load(std::memory_order_relaxed)) return true;
    // With a node limit each helper stops itself once all threads together reach it, so that a main thread
    // that gets little time does not let the others run far past the count.
    const uint64_t limit = shared_root.limits.nodes;
    return limit && main_nodes.load(std::memory_order_relaxed) + helpers_nodes() >= limit;
}

void helper_nodes_publish(uint64_t nodes) {
    if (own_slot) own_slot->nodes.store(nodes, std::memory_order_relaxed);
}

}  // namespace velkoro
