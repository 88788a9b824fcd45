// The helper threads: created once per Threads setting, parked on a condition variable between searches.
#include "search/threads.h"

#include <pthread.h>

#include <condition_variable>
#include <mutex>

#include "search/control.h"
#include "search/root.h"
#include "search/worker.h"

namespace velkoro {

namespace {

// A deep search needs room for its frames (a move list and a picker in each) beside the thread's own records.
constexpr size_t helper_stack_size = 64 * 1024 * 1024;

// The value none doubles as the idle state: a helper sleeps while it holds, and wait_idle()
// returns once it is back.
enum class job { none, search, forget, quit };

}  // namespace

// The thread keeps a bare pointer to this record, so its address must stay fixed until the join;
// the mutex guards `task`.
struct helper {
    int number = 0;
    search_shared* shared = nullptr;
    std::unique_ptr<search_worker> worker;
    pthread_t thread{};
    std::mutex mutex;
    std::condition_variable wake;
    job task = job::none;  // set by the main thread, cleared by the helper when done
    helper_result result{};
};

namespace {

// Each helper rebuilds its own board from the shared copy, so no helper touches the main thread's
// board.
void take_root(search_worker& w, const root_copy& root) {
    w.board.start_from(root.board);
    w.search.stack_clear();
    w.table = root.table;
    w.limits = root.limits;
    w.tablebase = root.tablebase;
    w.limits.nodes = 0;  // the main thread counts the nodes of all
}

void* helper_main(void* argument) {
    helper& h = *static_cast<helper*>(argument);
    search_worker& w = *h.worker;
    for (;;) {
        job task;
        {
            // The predicate is tested before sleeping, so a task given before the helper gets here
            // is not missed. The lock is dropped before the work, which may be long.
            std::unique_lock lock(h.mutex);
            h.wake.wait(lock, [&h] { return h.task != job::none; });
            task = h.task;
        }
        // Leaves `task` set: whoever gives quit must join the thread, since wait_idle() would
        // never return.
        if (task == job::quit) return nullptr;
        if (task == job::search) {
            take_root(w, *h.shared->root);
            helper_search(w);
            w.nodes_published.store(node_count(w), std::memory_order_relaxed);
            h.result = {static_cast<uint32_t>(w.root.root_move), w.root.root_value, w.root.root_completed};
        }
        if (task == job::forget) forget_thread_learning(w);
        {
            // Comes after the result is written: taking the same mutex in wait_idle() makes
            // `result` visible to the main thread, which then reads it without a lock.
            std::lock_guard lock(h.mutex);
            h.task = job::none;
        }
        h.wake.notify_all();
    }
}

// Returns without waiting for the work. The helper must be idle: a task given during another is
// wiped when the helper sets none.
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

// Each thread holds a pointer to its element, so the array of jobs may not be resized while they
// run.
struct solo_job {
    int index;
    void (*body)(int, void*);
    void* context;
    pthread_t thread;
};

void* solo_main(void* argument) {
    solo_job& job = *static_cast<solo_job*>(argument);
    job.body(job.index, job.context);
    return nullptr;
}

}  // namespace

search_shared::search_shared() : root(std::make_unique<root_copy>()) {}

search_shared::~search_shared() { threads_set(*this, 1); }

std::unique_ptr<search_worker> worker_for(search_shared& shared) {
    auto w = std::make_unique<search_worker>();
    w->shared = &shared;
    w->table = shared.table.view();
    forget_thread_learning(*w);
    return w;
}

// The count includes the main thread: 8 means seven helpers, numbered 1 to 7. Removal from the
// back keeps the numbers without gaps. The helpers must be idle.
void threads_set(search_shared& shared, int count) {
    if (count < 1) count = 1;
    if (count > threads_maximum) count = threads_maximum;
    while (static_cast<int>(shared.helpers.size()) > count - 1) {
        helper& h = *shared.helpers.back();
        give(h, job::quit);
        pthread_join(h.thread, nullptr);
        shared.helpers.pop_back();
    }
    while (static_cast<int>(shared.helpers.size()) < count - 1) {
        auto h = std::make_unique<helper>();
        h->number = static_cast<int>(shared.helpers.size()) + 1;
        h->shared = &shared;
        // The worker must be complete before the thread starts, as helper_main() uses it at once.
        h->worker = worker_for(shared);
        h->worker->thread_number = h->number;
        if (!thread_create(h->thread, helper_main, h.get())) break;  // fewer threads than asked beats none
        shared.helpers.push_back(std::move(h));
    }
}

int threads_count(const search_shared& shared) { return static_cast<int>(shared.helpers.size()) + 1; }

void helpers_start(search_worker& main) {
    search_shared& shared = *main.shared;
    if (!shared.helpers_enabled || shared.helpers.empty()) return;
    root_copy& root = *shared.root;
    root.board = main.board.root();
    root.table = main.table;
    root.limits = main.limits;
    root.tablebase = main.tablebase;
    // Cleared before any helper wakes, or the stop left from the last search would end the new one
    // at once.
    shared.stop_signal.store(false, std::memory_order_relaxed);
    shared.main_nodes.store(0, std::memory_order_relaxed);
    for (auto& h : shared.helpers) {
        h->worker->nodes_published.store(0, std::memory_order_relaxed);
        give(*h, job::search);
    }
}

// On return every helper is parked, so results and node counts are final. With no search running
// it returns at once.
void helpers_stop(search_shared& shared) {
    shared.stop_signal.store(true, std::memory_order_relaxed);
    for (auto& h : shared.helpers) wait_idle(*h);
}

uint64_t helpers_nodes(const search_shared& shared) {
    uint64_t nodes = 0;
    for (const auto& h : shared.helpers) nodes += h->worker->nodes_published.load(std::memory_order_relaxed);
    return nodes;
}

void main_nodes_publish(search_worker& w, uint64_t nodes) {
    if (!w.shared->helpers.empty()) w.shared->main_nodes.store(nodes, std::memory_order_relaxed);
}

// Call after helpers_stop(). A helper must beat the main thread in both depth and value; among
// those the deepest wins, the first on a tie. Against depth 20 and value 30, helpers at (22, 35),
// (24, 31) and (25, 10) give (24, 31). On false `result` is untouched.
bool helpers_better(const search_shared& shared, int32_t depth, int32_t value, helper_result& result) {
    if (!shared.helpers_enabled) return false;
    bool found = false;
    for (const auto& h : shared.helpers) {
        const helper_result& r = h->result;
        if (r.move && r.depth > depth && r.value > value && (!found || r.depth > result.depth)) {
            result = r;
            found = true;
        }
    }
    return found;
}

// Two loops, so that all helpers clear their learning side by side rather than in turn.
void helpers_forget(search_shared& shared) {
    for (auto& h : shared.helpers) give(*h, job::forget);
    for (auto& h : shared.helpers) wait_idle(*h);
}

solo_search::solo_search(int64_t megabytes) {
    // The table gets its size first, because worker_for() takes the worker's view of it.
    shared_.table.initialization(megabytes);
    worker_ = worker_for(shared_);
}

solo_search::~solo_search() = default;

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
    // Joins only the threads that started, as the other handles were never set. `context` need
    // only outlive this call.
    for (int i = 0; i < started; ++i) pthread_join(jobs[i].thread, nullptr);
}

bool helpers_told_to_stop(const search_worker& w) {
    const search_shared& shared = *w.shared;
    if (shared.stop_signal.load(std::memory_order_relaxed)) return true;
    // With a node limit each helper stops itself once all threads together reach it, so that a main thread
    // that gets little time does not let the others run far past the count.
    const uint64_t limit = shared.root->limits.nodes;
    // The limit comes from the shared root since take_root() zeroes the worker's own; 0 means
    // none. With a limit of 1000000, 400000 from the main thread and 200000 from each of three
    // helpers stop the search.
    return limit && shared.main_nodes.load(std::memory_order_relaxed) + helpers_nodes(shared) >= limit;
}

// Takes the running total, not an increment. Relaxed order is enough, as the count guards no other
// data.
void helper_nodes_publish(search_worker& w, uint64_t nodes) {
    w.nodes_published.store(nodes, std::memory_order_relaxed);
}

}  // namespace velkoro
