// All nodes: every move expected to fail low; exchange pruning of quiet moves and reductions by move number.
#include "search/total_body.h"

namespace velkoro {

template <Color Us>
int node_total(int beta, int depth) {
    return node_detail::total_search<Us, false>(beta, depth, 0);
}
template <Color Us>
int node_total_check(int beta, int depth) {
    return node_detail::total_search_check<Us, false>(beta, depth, 0);
}

template int node_total<White>(int, int);
template int node_total<Black>(int, int);
template int node_total_check<White>(int, int);
template int node_total_check<Black>(int, int);

}  // namespace velkoro
