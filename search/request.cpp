// The search with its limits given as values.
#include "search/request.h"

#include "search/control.h"
#include "search/limits.h"
#include "search/root.h"
#include "search/worker.h"

namespace velkoro {

void limits_reset(search_worker& w) {
    search_limits& l = w.limits;
    const search_limits kept = l;
    l = search_limits{};
    l.analysis = kept.analysis, l.clock = kept.clock, l.clock_uci = kept.clock_uci, l.lines = kept.lines;
    w.strength = strength_state{};
}

search_outcome search_position(search_worker& w, const search_request& request) {
    limits_reset(w);
    search_limits& l = w.limits;
    if (request.depth > 0) l.depth = request.depth;
    if (request.nodes > 0) l.nodes = request.nodes;
    l.time_max = time_unbounded;
    l.analysis = 1;
    if (!search_limited(l)) l.infinite = true;
    search(w);
    return {static_cast<uint32_t>(w.root.root_move), w.root.root_value, node_count(w)};
}

}  // namespace velkoro
