// The search with its limits given as values.
#include "search/request.h"

#include "search/control.h"
#include "search/limits.h"
#include "search/root.h"

namespace velkoro {

// Turns the request's limits into search settings, as an analysis without a clock, runs search()
// and returns the move, score and node count it leaves behind.
search_outcome search_position(const search_request& request) {
    limits_reset();
    if (request.depth > 0) DEPTH = request.depth;
    if (request.nodes > 0) node_limit = request.nodes;
    TIME_MAX = time_unbounded;
    ANALYSIS = 1;
    if (!search_limited()) infinite_search = true;
    search();
    return {static_cast<uint32_t>(root_move), root_value, node_count()};
}

}  // namespace velkoro
