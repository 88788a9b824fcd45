// The modern search's node routines: one over the node types, one quiescence search.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/modern_state.h"
#include "search/worker.h"

namespace velkoro::modern {

// The root (its moves come from the thread's root list), principal-variation nodes and null-window nodes.
enum class node_type { root, pv, non_pv };

// Depth in plies; the caller has made the move leading here (the position is evaluated on first use). Fail-soft. A
// non-PV node searches (beta - 1, beta); `cut_node` says a fail-high is expected.
template <Color Us, node_type Type>
int search(search_worker& w, int alpha, int beta, int depth, bool cut_node);

template <Color Us, node_type Type>
int quiescence(search_worker& w, int alpha, int beta);

#define VELKORO_MODERN_EXTERN(Us, Type)                                        \
    extern template int search<Us, Type>(search_worker&, int, int, int, bool); \
    extern template int quiescence<Us, Type>(search_worker&, int, int);
VELKORO_MODERN_EXTERN(White, node_type::root)
VELKORO_MODERN_EXTERN(Black, node_type::root)
VELKORO_MODERN_EXTERN(White, node_type::pv)
VELKORO_MODERN_EXTERN(Black, node_type::pv)
VELKORO_MODERN_EXTERN(White, node_type::non_pv)
VELKORO_MODERN_EXTERN(Black, node_type::non_pv)
#undef VELKORO_MODERN_EXTERN

}  // namespace velkoro::modern
