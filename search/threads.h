// The helper threads of a search (Lazy SMP): parked between searches; during one, each searches the main
// thread's root with its own position, records and heuristics over the shared tables, at staggered depths,
// until the main thread stops them and takes the best of their results.
#pragma once

#include <cstdint>

namespace velkoro {

constexpr int threads_maximum = 256;

// 0 for the thread that runs the protocol and the main search, 1.. for the helpers.
extern thread_local constinit int thread_number;

// Makes `count` search threads in all, the calling thread the first. Helpers are started or ended here, never
// per search; a new helper starts with fresh heuristics.
void threads_set(int count);
int threads_count();

// While false, searches run on the calling thread alone (the bench does so, whatever the option says).
extern bool helpers_enabled;

// Called by the main thread once its root records are set up: every helper takes a copy and searches.
void helpers_start();
// Stops the helpers and waits until each is parked again. Safe to call when none was started.
void helpers_stop();
// Nodes of the helpers' running or last search.
uint64_t helpers_nodes();

// A helper's search as it ended: its best move and score and the depth (half-plies) of its last whole iteration.
struct helper_result {
    uint32_t move;
    int32_t value;
    int32_t depth;
};
// The result of the helper that finished the deepest iteration, when it is deeper than `depth` and better
// than `value`; false when no helper is.
bool helpers_better(int32_t depth, int32_t value, helper_result& result);

// Every helper forgets what its searches learnt, as a new game does.
void helpers_forget();

// Runs body(0) .. body(count - 1) on threads of their own, each with a fresh pawn hash and heuristics and room
// for a deep search, and waits for all of them. Each is a main thread of its own searches, with its own
// tables to allocate; the helpers of the protocol's searches take no part.
void run_solo_threads(int count, void (*body)(int index, void* context), void* context);

// A helper's stop, as the helpers' polls see it.
bool helpers_told_to_stop();
// A thread's nodes so far, published at its polls.
void helper_nodes_publish(uint64_t nodes);
void main_nodes_publish(uint64_t nodes);

}  // namespace velkoro
