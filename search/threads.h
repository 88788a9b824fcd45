// The threads of a search (Lazy SMP) and what they share: the helpers are parked between searches; during one,
// each searches the main thread's root with a worker of its own over the shared tables, at staggered depths,
// until the main thread stops them and takes the best of their results.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "board/position.h"
#include "search/limits.h"
#include "search/tablebase.h"
#include "search/transposition.h"

namespace velkoro {

struct search_worker;
struct helper;

constexpr int threads_maximum = 256;

// What the main thread hands its helpers at the start of a search.
struct root_copy {
    board_root board;
    table_view table;
    search_limits limits;
    tablebase_root_ranks tablebase;
};

// What the threads of one search share: the tables, the stop signal, the helper threads and the root they take
// over. The protocol's searches have one (with helpers when Threads asks for them); each thread of the data
// generator has one of its own, without helpers. The options and the read-only tables are the process's.
struct search_shared {
    search_shared();
    ~search_shared();
    search_shared(const search_shared&) = delete;
    search_shared& operator=(const search_shared&) = delete;

    transposition_table table;
    // While false, searches run on the main thread alone (the bench does so, whatever the option says).
    bool helpers_enabled = true;
    std::vector<std::unique_ptr<helper>> helpers;
    std::unique_ptr<root_copy> root;
    std::atomic<bool> stop_signal{false};
    std::atomic<uint64_t> main_nodes{0};  // the main thread's count, as it last told it
};

// A worker of its own, zeroed, searching with the group's tables, as a new game leaves it.
std::unique_ptr<search_worker> worker_for(search_shared& shared);

// Makes `count` search threads in all, the group's main thread the first. Helpers are started or ended here,
// never per search; a new helper starts with fresh heuristics.
void threads_set(search_shared& shared, int count);
int threads_count(const search_shared& shared);

// Called by the main worker once its root records are set up: every helper takes a copy and searches.
void helpers_start(search_worker& main);
// Stops the helpers and waits until each is parked again. Safe to call when none was started.
void helpers_stop(search_shared& shared);
// Nodes of the helpers' running or last search.
uint64_t helpers_nodes(const search_shared& shared);

// A helper's search as it ended: its best move and score and the depth (half-plies) of its last whole iteration.
struct helper_result {
    uint32_t move;
    int32_t value;
    int32_t depth;
};
// The result of the helper that finished the deepest iteration, when it is deeper than `depth` and better
// than `value`; false when no helper is.
bool helpers_better(const search_shared& shared, int32_t depth, int32_t value, helper_result& result);

// Every helper forgets what its searches learnt, as a new game does.
void helpers_forget(search_shared& shared);

// A search of its own: a worker on tables of its own of `megabytes`, without helpers, as each thread of the
// data generator searches.
class solo_search {
  public:
    explicit solo_search(int64_t megabytes);
    ~solo_search();
    search_worker& worker() { return *worker_; }

  private:
    search_shared shared_;
    std::unique_ptr<search_worker> worker_;
};

// Runs body(0) .. body(count - 1) on threads of their own, each with room for a deep search, and waits for all
// of them. Each makes its own searches (a solo_search); the helpers of the protocol's searches take no part.
void run_solo_threads(int count, void (*body)(int index, void* context), void* context);

// A helper's stop, as the helpers' polls see it.
bool helpers_told_to_stop(const search_worker& w);
// A thread's nodes so far, published at its polls.
void helper_nodes_publish(search_worker& w, uint64_t nodes);
void main_nodes_publish(search_worker& w, uint64_t nodes);

}  // namespace velkoro
