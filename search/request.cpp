// A search from its request: the limits it sets, the time manager's targets, a level's budget, the outcome.
#include "search/request.h"

#include <algorithm>

#include "search/control.h"
#include "search/limits.h"
#include "search/root.h"
#include "search/strength.h"
#include "search/time_manager.h"
#include "search/worker.h"

namespace velkoro {

namespace {

// A level pauses on its own clock only: not under a fixed time per move, a depth, a node count or a mate to
// find, not while pondering or analysing.
bool paced_by_the_clock(const search_limits& l, const search_request& r) {
    return !(l.analysis || l.pondering || l.infinite || l.depth != depth_unbounded || l.nodes || l.mate ||
             r.move_time != time_none);
}

}  // namespace

void search_prepare(search_worker& w, const search_request& r) {
    search_limits& l = w.limits;
    l = search_limits{};
    w.strength = strength_state{};
    if (r.depth > 0) l.depth = r.depth;
    l.nodes = r.nodes;
    l.mate = r.mate;
    l.pondering = r.ponder ? 1 : 0;
    l.infinite = r.infinite;
    l.lines = r.lines;
    l.move_count = std::min(r.move_count, search_moves_capacity);
    std::copy_n(r.moves, l.move_count, l.moves);
    time_allocate(w, r);
    // A level is defined by the nodes one thread spends, and the pause by the allocation of a move on the clock.
    if (r.elo) {
        const bool paced = r.level_pause && paced_by_the_clock(l, r);
        strength_limit(w, r.elo, r.seed);
        if (paced) strength_pause_plan(w, std::min(l.time_desired, l.time_max));
    }
}

search_outcome search(search_worker& w, const search_request& r) {
    search_prepare(w, r);
    search_run(w);
    const root_state& root = w.root;
    return {static_cast<uint32_t>(root.root_move), static_cast<uint32_t>(root.ponder_move), root.root_value,
            root.root_completed / 2, node_count(w)};
}

}  // namespace velkoro
