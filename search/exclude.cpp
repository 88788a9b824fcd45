// Exclusion search: is any move but the hash move good enough? Decides the singular extension.
#include "search/total_body.h"

namespace velkoro {

template <Color Us>
int exclude(search_worker& w, int beta, int depth, uint32_t move) {
    return node_detail::total_search<Us, true>(w, beta, depth, move & move_code_mask);
}
template <Color Us>
int exclude_check(search_worker& w, int beta, int depth, uint32_t move) {
    return node_detail::total_search_check<Us, true>(w, beta, depth, move & move_code_mask);
}

template int exclude<White>(search_worker&, int, int, uint32_t);
template int exclude<Black>(search_worker&, int, int, uint32_t);
template int exclude_check<White>(search_worker&, int, int, uint32_t);
template int exclude_check<Black>(search_worker&, int, int, uint32_t);

}  // namespace velkoro
