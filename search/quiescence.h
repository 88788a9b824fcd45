// Quiescence searches: the null-window one below every null-window node and the open-window one below PV nodes.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace velkoro {

// Null window (beta - 1, beta), fail-soft. The caller has made the move and evaluated the new position.
// depth starts at 0 and falls by one per ply; it only decides whether quiet checks are tried.
template <Color Us>
int32_t search_fine(int32_t beta, int32_t depth);
template <Color Us>
int32_t search_fine_check(int32_t beta, int32_t depth);

// Open window (alpha, beta), exact inside it. Called with depth 1 by the principal-variation nodes.
template <Color Us>
int32_t pv_search_fine(int32_t alpha, int32_t beta, int32_t depth);
template <Color Us>
int32_t pv_search_fine_check(int32_t alpha, int32_t beta, int32_t depth);

extern template int32_t search_fine<White>(int32_t, int32_t);
extern template int32_t search_fine<Black>(int32_t, int32_t);
extern template int32_t search_fine_check<White>(int32_t, int32_t);
extern template int32_t search_fine_check<Black>(int32_t, int32_t);
extern template int32_t pv_search_fine<White>(int32_t, int32_t, int32_t);
extern template int32_t pv_search_fine<Black>(int32_t, int32_t, int32_t);
extern template int32_t pv_search_fine_check<White>(int32_t, int32_t, int32_t);
extern template int32_t pv_search_fine_check<Black>(int32_t, int32_t, int32_t);

inline int32_t search_fine_white(int32_t beta, int32_t depth) { return search_fine<White>(beta, depth); }
inline int32_t search_fine_black(int32_t beta, int32_t depth) { return search_fine<Black>(beta, depth); }
inline int32_t search_fine_check_white(int32_t beta, int32_t depth) { return search_fine_check<White>(beta, depth); }
inline int32_t search_fine_check_black(int32_t beta, int32_t depth) { return search_fine_check<Black>(beta, depth); }
inline int32_t pv_search_fine_white(int32_t alpha, int32_t beta, int32_t depth) {
    return pv_search_fine<White>(alpha, beta, depth);
}
inline int32_t pv_search_fine_black(int32_t alpha, int32_t beta, int32_t depth) {
    return pv_search_fine<Black>(alpha, beta, depth);
}
inline int32_t pv_search_fine_check_white(int32_t alpha, int32_t beta, int32_t depth) {
    return pv_search_fine_check<White>(alpha, beta, depth);
}
inline int32_t pv_search_fine_check_black(int32_t alpha, int32_t beta, int32_t depth) {
    return pv_search_fine_check<Black>(alpha, beta, depth);
}

}  // namespace velkoro
