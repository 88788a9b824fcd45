// All nodes: every move expected to fail low; exchange pruning of quiet moves and reductions by move number.
#include "search/total_body.h"

namespace velkoro {

template <Color Us>
int node_total(search_worker& w, int beta, int depth) {
    return node_detail::total_search<Us, false>(w, beta, depth, 0);
}
template <Color Us>
int node_total_check(search_worker& w, int beta, int depth) {
    return node_detail::total_search_check<Us, false>(w, beta, depth, 0);
}

template int node_total<White>(search_worker&, int, int);
template int node_total<Black>(search_worker&, int, int);
template int node_total_check<White>(search_worker&, int, int);
template int node_total_check<Black>(search_worker&, int, int);

}  // namespace velkoro
