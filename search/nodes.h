// The null-window and principal-variation node routines below the root, for both colours.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/conventions.h"
#include "search/quiescence.h"
#include "search/worker.h"

namespace velkoro {

// Depths are in half-plies. Every routine expects the caller to have made the move leading here and run
// valuation on the new position. The null-window routines search (beta - 1, beta).

// Remaining depth 2..7 (the check routine also below 2); fail-soft.
template <Color Us>
int search_half(search_worker& w, int beta, int depth);
template <Color Us>
int search_half_check(search_worker& w, int beta, int depth);

// Nodes where a fail-high is expected; a fail-low out of check returns exactly beta - 1.
template <Color Us>
int node_cut(search_worker& w, int beta, int depth);
template <Color Us>
int node_cut_check(search_worker& w, int beta, int depth);

// Nodes where every move is expected to fail low; a fail-low out of check returns exactly beta - 1.
template <Color Us>
int node_total(search_worker& w, int beta, int depth);
template <Color Us>
int node_total_check(search_worker& w, int beta, int depth);

// The position searched without `move`, under a table key of its own; callers test only result < beta.
template <Color Us>
int exclude(search_worker& w, int beta, int depth, uint32_t move);
template <Color Us>
int exclude_check(search_worker& w, int beta, int depth, uint32_t move);

// Open window (alpha, beta); leaves the best move in the next record's move field.
template <Color Us>
int node_pv(search_worker& w, int alpha, int beta, int depth, bool in_check);

#define VELKORO_NODE_EXTERN(Us)                                                \
    extern template int search_half<Us>(search_worker&, int, int);             \
    extern template int search_half_check<Us>(search_worker&, int, int);       \
    extern template int node_cut<Us>(search_worker&, int, int);                \
    extern template int node_cut_check<Us>(search_worker&, int, int);          \
    extern template int node_total<Us>(search_worker&, int, int);              \
    extern template int node_total_check<Us>(search_worker&, int, int);        \
    extern template int exclude<Us>(search_worker&, int, int, uint32_t);       \
    extern template int exclude_check<Us>(search_worker&, int, int, uint32_t); \
    extern template int node_pv<Us>(search_worker&, int, int, int, bool);
VELKORO_NODE_EXTERN(White)
VELKORO_NODE_EXTERN(Black)
#undef VELKORO_NODE_EXTERN

// The two kinds of null-window node above the low-depth range: cut nodes expect a fail-high, all nodes a
// fail-low; each searches its children as the other kind.
enum class node_kind { cut, all };

// The null-window search of a position by its remaining depth and check: out of check the quiescence search
// up to depth 1 and the low-depth search up to 7, in check the in-check low-depth search up to 7; deeper, the
// node kind asked for.
template <Color Us, node_kind Kind>
inline int null_window(search_worker& w, int beta, int depth, bool in_check = false) {
    if (in_check) {
        if (depth <= depth_half_maximum) return search_half_check<Us>(w, beta, depth);
        return Kind == node_kind::cut ? node_cut_check<Us>(w, beta, depth) : node_total_check<Us>(w, beta, depth);
    }
    if (depth <= depth_fine_maximum) return search_fine<Us>(w, beta, 0);
    if (depth <= depth_half_maximum) return search_half<Us>(w, beta, depth);
    return Kind == node_kind::cut ? node_cut<Us>(w, beta, depth) : node_total<Us>(w, beta, depth);
}

// True when no move but `move` reaches `bound`: the exclusion search of the position stays below it.
template <Color Us>
inline bool excluded_below(search_worker& w, int bound, int depth, uint32_t move, bool in_check) {
    return (in_check ? exclude_check<Us>(w, bound, depth, move) : exclude<Us>(w, bound, depth, move)) < bound;
}

inline int search_half_white(search_worker& w, int beta, int depth) { return search_half<White>(w, beta, depth); }
inline int search_half_black(search_worker& w, int beta, int depth) { return search_half<Black>(w, beta, depth); }
inline int search_half_check_white(search_worker& w, int beta, int depth) {
    return search_half_check<White>(w, beta, depth);
}
inline int search_half_check_black(search_worker& w, int beta, int depth) {
    return search_half_check<Black>(w, beta, depth);
}
inline int node_cut_white(search_worker& w, int beta, int depth) { return node_cut<White>(w, beta, depth); }
inline int node_cut_black(search_worker& w, int beta, int depth) { return node_cut<Black>(w, beta, depth); }
inline int node_cut_check_white(search_worker& w, int beta, int depth) { return node_cut_check<White>(w, beta, depth); }
inline int node_cut_check_black(search_worker& w, int beta, int depth) { return node_cut_check<Black>(w, beta, depth); }
inline int node_total_white(search_worker& w, int beta, int depth) { return node_total<White>(w, beta, depth); }
inline int node_total_black(search_worker& w, int beta, int depth) { return node_total<Black>(w, beta, depth); }
inline int node_total_check_white(search_worker& w, int beta, int depth) {
    return node_total_check<White>(w, beta, depth);
}
inline int node_total_check_black(search_worker& w, int beta, int depth) {
    return node_total_check<Black>(w, beta, depth);
}
inline int exclude_white(search_worker& w, int beta, int depth, uint32_t move) {
    return exclude<White>(w, beta, depth, move);
}
inline int exclude_black(search_worker& w, int beta, int depth, uint32_t move) {
    return exclude<Black>(w, beta, depth, move);
}
inline int exclude_check_white(search_worker& w, int beta, int depth, uint32_t move) {
    return exclude_check<White>(w, beta, depth, move);
}
inline int exclude_check_black(search_worker& w, int beta, int depth, uint32_t move) {
    return exclude_check<Black>(w, beta, depth, move);
}
inline int node_pv_white(search_worker& w, int alpha, int beta, int depth, bool in_check) {
    return node_pv<White>(w, alpha, beta, depth, in_check);
}
inline int node_pv_black(search_worker& w, int alpha, int beta, int depth, bool in_check) {
    return node_pv<Black>(w, alpha, beta, depth, in_check);
}

}  // namespace velkoro
