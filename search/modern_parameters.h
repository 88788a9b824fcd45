// The modern search's parameters, one table: each value, the range a tuner may use, and what it was measured worth.
#pragma once

#include <cstdint>

namespace velkoro {

// One line per parameter: name, value, the range a tuner may use. Depths are in plies, scores in centipawns,
// reductions in 1/1024 ply. A depth bound of 0 turns its technique off. The measured worth beside a line is a
// match of the search with the technique against the search without it, both at one thread, at a fixed number
// of nodes a move (unless said otherwise).
#define VELKORO_MODERN_PARAMETERS(X)                                                                          \
    /* aspiration windows from this depth, widened by half again on each failure */                           \
    X(aspiration_depth, 4, 1, 12)                                                                             \
    X(aspiration_delta, 15, 4, 60)                                                                            \
    /* a draw by repetition or fifty moves below the root scores 1 either way by the node count's low */      \
    /* bit, not 0, so that a value a table entry brought from another path does not fix the line */           \
    X(draw_jitter, 0, 0, 1)                                                                                   \
    /* the reply to a check searched this many plies deeper */                                                \
    X(check_extension, 1, 0, 1)                                                                               \
    X(check_extension_see, 0, 0, 1) /* 1: only a check the exchange does not lose (balance 0 or more) */      \
    /* histories: the bonus of a move that cut at depth d is min(scale * d - base, max) */                    \
    X(history_bonus_scale, 170, 50, 400)                                                                      \
    X(history_bonus_base, 100, 0, 400)                                                                        \
    X(history_bonus_max, 1700, 500, 4000)                                                                     \
    /* 1 over none: -16.5 +- 17.6, 800 games at 30000 nodes with lmr_history 8192; with */                    \
    /* lmr_history_continuation 28000: +59.3 +- 25.7, SPRT [0,10] passed in 296 games at 8s+0.08s */          \
    X(continuation_order, 1, 0, 1) /* quiet order and updates read the continuation histories */              \
    /* 1 over none: 0.0 +- 21.3, 475 games at 30000 nodes */                                                  \
    X(capture_order, 0, 0, 1) /* captures ordered by a capture history beside the victim */                   \
    /* 1 over none: 0.0 +- 21.2, 500 games at 30000 nodes */                                                  \
    X(counter_order, 0, 0, 1) /* the reply that refuted the last move, after the killers */                   \
    /* 0: a table bound at the draw score leaves the static evaluation as it is (others tighten it) */        \
    X(bound_eval_draws, 1, 0, 1)                                                                              \
    /* reverse futility: a node this shallow whose evaluation is a margin a ply above beta answers with it */ \
    /* 8 over none: +72.0 +- 29.9, 416 games at 30000 nodes */                                                \
    X(rfp_depth, 8, 0, 12)                                                                                    \
    X(rfp_margin, 75, 30, 200)                                                                                \
    /* null move: reduction base + depth / divisor + (eval - beta) / divisor (at most eval_max) */            \
    /* 3 over none: +26.1 +- 16.6, 1172 games at 30000 nodes */                                               \
    X(nmp_depth, 3, 0, 6)                                                                                     \
    X(nmp_base, 3, 1, 6)                                                                                      \
    X(nmp_depth_divisor, 3, 2, 8)                                                                             \
    X(nmp_eval_divisor, 200, 50, 600)                                                                         \
    X(nmp_eval_max, 3, 0, 6)                                                                                  \
    X(nmp_verify_depth, 14, 6, 40) /* from this depth a null cut-off is checked by a search without it */     \
    /* late-move reductions: base + ln(depth) ln(moves) / divisor, both in hundredths of a ply */             \
    /* 3 over none: +142.9 +- 48.6, 155 games at 30000 nodes */                                               \
    X(lmr_depth, 3, 0, 6) /* least depth that reduces */                                                      \
    X(lmr_base, 75, 0, 200)                                                                                   \
    X(lmr_divisor, 225, 100, 500)                                                                             \
    X(lmr_improving, 1024, 0, 3072)   /* more when not improving */                                           \
    X(lmr_pv, 1024, 0, 3072)          /* less in PV nodes */                                                  \
    X(lmr_cut, 2048, 0, 4096)         /* more in cut nodes */                                                 \
    X(lmr_tt_capture, 1024, 0, 3072)  /* more when the table move is a capture */                             \
    X(lmr_check, 1024, 0, 3072)       /* less for a move that gives check */                                  \
    X(lmr_history, 8192, 2048, 32768) /* the history worth one ply less (or more) */                          \
    /* the same with the reply histories in the score (continuation_order 1): up to 3.5 times as large */     \
    X(lmr_history_continuation, 28000, 2048, 65536)                                                           \
    /* late-move pruning: quiet moves after (base + depth^2) moves, a share of that when not improving */     \
    /* 8 over none: +114.2 +- 40.8, 209 games at 30000 nodes */                                               \
    X(lmp_depth, 8, 0, 12)                                                                                    \
    X(lmp_base, 3, 0, 10)                                                                                     \
    X(lmp_worse, 50, 20, 100)                                                                                 \
    X(lmp_check_flag, 0, 0, 1)  /* 1: a killer or counter move that checks is spared like a listed check */   \
    X(discovered_flag, 0, 0, 1) /* 1: so is a quiet move that uncovers a check (the list flags direct) */     \
    /* futility: a quiet move at reduced depth d whose node's eval + base + scale * d stays below alpha */    \
    /* 9 over none, beside late-move pruning: +1.5 +- 18.7, 708 games at 30000 nodes */                       \
    X(futility_depth, 0, 0, 12)                                                                               \
    X(futility_base, 80, 0, 300)                                                                              \
    X(futility_scale, 90, 20, 300)                                                                            \
    /* exchange pruning: a quiet move losing more than quiet * d (reduced depth), a capture capture * d */    \
    /* 10 over none: +77.5 +- 22.8, 507 games at 30000 nodes */                                               \
    X(see_depth, 10, 0, 12)                                                                                   \
    X(see_quiet, 60, 0, 200)                                                                                  \
    X(see_capture, 100, 0, 300)                                                                               \
    /* history pruning: a quiet move at reduced depth d below this depth whose history < -scale * d */        \
    /* 4 over none: -9.0 +- 22.5, 500 games at 30000 nodes */                                                 \
    X(history_prune_depth, 0, 0, 8)                                                                           \
    X(history_prune_scale, 3000, 500, 8000)                                                                   \
    /* razoring: this shallow and a margin a ply below alpha, the quiescence search decides */                \
    /* 3 over none: +4.9 +- 21.8, 500 games at 30000 nodes */                                                 \
    X(razor_depth, 0, 0, 6)                                                                                   \
    X(razor_margin, 250, 100, 600)                                                                            \
    /* internal iterative reduction: a PV or cut node this deep without a table move is a ply shallower */    \
    /* 4 over none: +12.5 +- 21.4, 500 games at 30000 nodes, SPRT [0,5] undecided */                          \
    X(iir_depth, 4, 0, 10)                                                                                    \
    /* ProbCut: a capture that holds beta + margin in a search this much shallower cuts the node; with */     \
    /* internal iterative reduction and delta pruning together: +5.8 +- 20.2, 600 games at 30000 nodes; */    \
    /* the three on, beside the continuation histories: +29.2 +- 23.0, 322 games at 8s+0.08s */               \
    /* 5 over none: +13.2 +- 23.2, 500 games at 30000 nodes, SPRT [0,5] undecided */                          \
    X(probcut_depth, 5, 0, 10)                                                                                \
    X(probcut_margin, 180, 50, 400)                                                                           \
    X(probcut_improving, 50, 0, 200)                                                                          \
    X(probcut_reduction, 4, 2, 6)                                                                             \
    /* singular extensions of the table move: margin a ply, the double extension's margin and limit */        \
    /* 7 over none, with the negative extension: -16.0 +- 23.5, 500 games at 30000 nodes */                   \
    X(singular_depth, 0, 0, 12)                                                                               \
    X(singular_margin, 2, 1, 6)                                                                               \
    X(singular_double, 20, 0, 100)                                                                            \
    X(singular_double_limit, 6, 0, 16)                                                                        \
    X(singular_negative, 0, 0, 1) /* a table move that another move matches is searched a ply shallower */    \
    /* quiescence: captures that lose more than this in the exchange are skipped; delta pruning margin */     \
    X(quiescence_see, 0, -1, 200) /* -1: no exchange pruning */                                               \
    /* 200 over none: +22.3 +- 21.1, 500 games at 30000 nodes, SPRT [0,5] undecided */                        \
    X(delta_margin, 200, 0, 600) /* 0: no delta pruning */                                                    \
    X(delta_checks, 0, 0, 1)     /* 1: a capture that gives check is never delta-pruned */                    \
    /* time use: the soft limit is base percent of the target, times the factors of best-move changes, */     \
    /* the best move's share of the nodes and a falling score */                                              \
    /* 55 with the three signals below over 70 alone: +15.1 +- 25.4, 300 games at 4+0.04 */                   \
    X(time_base, 55, 30, 150)                                                                                 \
    X(time_change, 50, 0, 200) /* percent more per best-move change (the count halves each iteration) */      \
    X(time_share, 150, 0, 300) /* percent: (share_at - share) * this / 100 */                                 \
    X(time_share_at, 150, 100, 200)                                                                           \
    X(time_fall, 10, 0, 50) /* percent more per 10 centipawns fallen since the last iteration */              \
    X(time_fall_max, 170, 100, 300)

struct modern_parameters {
#define VELKORO_MODERN_FIELD(name, value, low, high) int name;
    VELKORO_MODERN_PARAMETERS(VELKORO_MODERN_FIELD)
#undef VELKORO_MODERN_FIELD
};

inline constexpr modern_parameters modern_defaults = {
#define VELKORO_MODERN_VALUE(name, value, low, high) value,
    VELKORO_MODERN_PARAMETERS(VELKORO_MODERN_VALUE)
#undef VELKORO_MODERN_VALUE
};

// What a tuner sees of one parameter; its option name is the field's with the prefix "modern_".
struct modern_parameter_range {
    const char* name;
    int modern_parameters::*field;
    int low, high;
};
inline constexpr modern_parameter_range modern_ranges[] = {
#define VELKORO_MODERN_RANGE(name, value, low, high) {"modern_" #name, &modern_parameters::name, low, high},
    VELKORO_MODERN_PARAMETERS(VELKORO_MODERN_RANGE)
#undef VELKORO_MODERN_RANGE
};

// The values every thread of the modern search reads; changed only while no search runs.
extern modern_parameters MODERN;
// After a change of a value: the reduction table follows.
void modern_parameters_changed();

// The late-move reduction in 1/1024 ply by depth and move count, both capped at 63.
extern int32_t MODERN_REDUCTIONS[64][64];
inline int modern_reduction(int depth, int moves) {
    return MODERN_REDUCTIONS[depth < 63 ? depth : 63][moves < 63 ? moves : 63];
}

}  // namespace velkoro
