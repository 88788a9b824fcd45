// One search thread's worker: everything the thread searches with, in one object, each subsystem's part a struct
// of its own. The node routines take it by reference; starting, copying or clearing a helper is one call on it.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "eval/state.h"
#include "movegen/generators.h"
#include "search/control.h"
#include "search/limits.h"
#include "search/modern_state.h"
#include "search/root.h"
#include "search/state.h"
#include "search/strength.h"
#include "search/tablebase.h"
#include "search/transposition.h"

namespace velkoro {

struct search_shared;

struct search_worker {
    // Read at every node: the polls, the view of the tables, the null moves made.
    poll_state polls;
    table_view table;
    uint64_t move_null_number = 0;  // null moves since the search driver last cleared the counter
    int thread_number = 0;          // 0 for the main thread of a search, 1.. for its helpers
    search_shared* shared = nullptr;
    search_listener* listener = &silent_listener();
    search_limits limits;

    board_state board;            // the position, its per-ply records and the network's sums
    movegen_state moves;          // the history of quiet moves
    search_state search;          // the per-ply stack and the histories
    eval_state eval;              // evaluation cache, pawn hash, positional gains
    root_state root;              // the root moves, the best line, the flags of the time rules, the lines
    modern::thread_state modern;  // the modern search's stack, histories and root moves
    tablebase_root_ranks tablebase{};
    strength_state strength;

    // The helper's nodes so far, as its polls publish them for the main thread; on a line of its own.
    alignas(64) std::atomic<uint64_t> nodes_published{0};
};

inline int ply(const search_worker& w) { return ply(w.board); }

}  // namespace velkoro
