// Quiescence searches: the null-window one below every null-window node and the open-window one below PV nodes.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace velkoro {

struct search_worker;

// Null window (beta - 1, beta), fail-soft. The caller has made the move and evaluated the new position.
// depth starts at 0 and falls by one per ply; it only decides whether quiet checks are tried.
template <Color Us>
int32_t search_fine(search_worker& w, int32_t beta, int32_t depth);
template <Color Us>
int32_t search_fine_check(search_worker& w, int32_t beta, int32_t depth);

// Open window (alpha, beta), exact inside it. Called with depth 1 by the principal-variation nodes.
template <Color Us>
int32_t pv_search_fine(search_worker& w, int32_t alpha, int32_t beta, int32_t depth);
template <Color Us>
int32_t pv_search_fine_check(search_worker& w, int32_t alpha, int32_t beta, int32_t depth);

extern template int32_t search_fine<White>(search_worker&, int32_t, int32_t);
extern template int32_t search_fine<Black>(search_worker&, int32_t, int32_t);
extern template int32_t search_fine_check<White>(search_worker&, int32_t, int32_t);
extern template int32_t search_fine_check<Black>(search_worker&, int32_t, int32_t);
extern template int32_t pv_search_fine<White>(search_worker&, int32_t, int32_t, int32_t);
extern template int32_t pv_search_fine<Black>(search_worker&, int32_t, int32_t, int32_t);
extern template int32_t pv_search_fine_check<White>(search_worker&, int32_t, int32_t, int32_t);
extern template int32_t pv_search_fine_check<Black>(search_worker&, int32_t, int32_t, int32_t);

inline int32_t search_fine_white(search_worker& w, int32_t beta, int32_t depth) {
    return search_fine<White>(w, beta, depth);
}
inline int32_t search_fine_black(search_worker& w, int32_t beta, int32_t depth) {
    return search_fine<Black>(w, beta, depth);
}
inline int32_t search_fine_check_white(search_worker& w, int32_t beta, int32_t depth) {
    return search_fine_check<White>(w, beta, depth);
}
inline int32_t search_fine_check_black(search_worker& w, int32_t beta, int32_t depth) {
    return search_fine_check<Black>(w, beta, depth);
}
inline int32_t pv_search_fine_white(search_worker& w, int32_t alpha, int32_t beta, int32_t depth) {
    return pv_search_fine<White>(w, alpha, beta, depth);
}
inline int32_t pv_search_fine_black(search_worker& w, int32_t alpha, int32_t beta, int32_t depth) {
    return pv_search_fine<Black>(w, alpha, beta, depth);
}
inline int32_t pv_search_fine_check_white(search_worker& w, int32_t alpha, int32_t beta, int32_t depth) {
    return pv_search_fine_check<White>(w, alpha, beta, depth);
}
inline int32_t pv_search_fine_check_black(search_worker& w, int32_t alpha, int32_t beta, int32_t depth) {
    return pv_search_fine_check<Black>(w, alpha, beta, depth);
}

}  // namespace velkoro
