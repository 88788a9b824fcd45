// Every margin, reduction, depth bound and move-count bound the node routines read, in two sets.
#pragma once

#include <algorithm>
#include <cstdint>

namespace velkoro {

// One line per parameter: name, value in the original set, value in the tuned set, the range a tuner may use.
// Depths are in half-plies, scores in centipawns. A switch is 0 (off) or 1 (on).
#define VELKORO_SEARCH_PARAMETERS(X)                                                                         \
    /* lazy evaluation windows around beta */                                                                \
    X(half_lazy, 150, 150, 50, 600)                                                                          \
    X(node_lazy, 300, 300, 100, 900)                                                                         \
    X(fine_lazy, 150, 150, 50, 600)                                                                          \
    /* low-depth search: razor, static cut-off, reduced move lists, futility */                              \
    X(half_razor, 1125, 1125, 300, 2000)                                                                     \
    X(half_static_scale, 10, 10, 0, 60)                                                                      \
    X(half_static_base, 70, 70, 0, 300)                                                                      \
    X(half_reduced_scale, 8, 8, 0, 40)                                                                       \
    X(half_reduced_base, 50, 50, 0, 200)                                                                     \
    X(half_no_pawns_scale, 32, 32, 8, 80)                                                                    \
    X(half_no_pawns_base, 75, 75, 0, 300)                                                                    \
    X(half_pawn_bonus, 125, 125, 0, 300)                                                                     \
    X(half_minor_depth, 3, 3, 2, 7)                                                                          \
    X(half_no_minors_base, 400, 400, 150, 900)                                                               \
    X(half_minor_bonus, 300, 300, 0, 600)                                                                    \
    X(half_no_rooks_base, 600, 600, 300, 1200)                                                               \
    X(half_rook_bonus, 200, 200, 0, 500)                                                                     \
    X(half_gain_depth, 3, 3, 2, 7)                                                                           \
    X(half_gain_scale, 4, 4, 0, 20)                                                                          \
    X(half_gain_slack, 5, 5, -50, 50)                                                                        \
    X(half_futility_scale, 2, 2, 0, 20)                                                                      \
    X(half_futility_count, 2, 2, 0, 10)                                                                      \
    X(half_futility_base, 40, 40, 0, 200)                                                                    \
    X(half_see_depth, 5, 5, 2, 8)                                                                            \
    X(half_after_scale, 2, 2, 0, 20)                                                                         \
    X(half_fine_depth, 3, 3, 2, 7)                                                                           \
    /* histories: a searched quiet move that failed low counts as bad only near beta */                      \
    X(history_bad_margin, 50, 50, 0, 300)                                                                    \
    /* quiet moves ordered by the butterfly and continuation histories, kept with gravity */                 \
    /* alone: +12.9 +- 16.8, 1000 games at 60000 nodes; beside the PV reductions and history pruning: */     \
    /* -28.2 +- 26.5, 407 games */                                                                           \
    X(history_order, 0, 0, 0, 1)                                                                             \
    X(history_bonus_scale, 0, 300, 50, 600)                                                                  \
    X(history_bonus_base, 0, 250, 0, 600)                                                                    \
    X(history_bonus_max, 0, 1500, 300, 4000)                                                                 \
    /* captures ordered by a capture history too: a step of the attacker's class a unit, four at most */        \
    X(capture_history, 0, 0, 0, 1) /* 1: +9.0 +- 16.0, 1000 games at 60000 nodes */                          \
    X(capture_history_unit, 4096, 4096, 512, 16384)                                                          \
    /* late-move pruning: quiet moves past a count that grows with the square of the depth */                \
    /* measured alone: -35.4 +- 31.7 over 257 games at 60000 nodes, */                                       \
    /* with the null reduction by depth: -6.6 +- 26.2 over 422 games; */                                     \
    /* count 5 + plies^2 in full, beside the PV reductions and history pruning: -7.9 +- 19.2, 708 games */   \
    X(late_pruning, 0, 0, 0, 1)                                                                              \
    X(late_pruning_depth, 0, 14, 2, 24)                                                                      \
    X(late_pruning_base, 0, 3, 0, 12)                                                                        \
    X(late_pruning_worse, 0, 50, 20, 100) /* percent of the count when not improving */                      \
    /* history pruning: a late quiet move whose histories sum below -scale a ply, at low depth */            \
    X(history_prune_depth, 0, 6, 0, 16) /* 0: none; 6: +23.0 +- 16.0, 1000 games at 60000 nodes */           \
    X(history_prune_scale, 0, 2000, 200, 8000)                                                               \
    /* exchange pruning of the cut and all nodes: a move losing more than the margin a ply in the exchange */ \
    X(exchange_prune_depth, 0, 0, 0, 30) /* 0: none; 16: +0.5 +- 19.5, 701 games at 60000 nodes */          \
    X(exchange_quiet_margin, 0, 60, 0, 300)                                                                  \
    X(exchange_capture_margin, 0, 100, 0, 400)                                                               \
    /* cut and all nodes: lists cut down far below beta */                                                   \
    X(prune_depth_limit, 20, 20, 8, 40)                                                                      \
    X(reduced_scale, 48, 48, 16, 120)                                                                        \
    X(reduced_no_pawns, 96, 96, 0, 300)                                                                      \
    X(cut_reduced_slack, 240, 240, 0, 600)                                                                   \
    X(all_reduced_slack, 192, 192, 0, 600)                                                                   \
    /* cut nodes */                                                                                          \
    X(cut_futility_count, 5, 5, 1, 20)                                                                       \
    X(cut_futility_shift, 6, 6, 2, 10)                                                                       \
    X(cut_futility_base, 35, 35, 0, 200)                                                                     \
    X(cut_after_count, 2, 2, 0, 20)                                                                          \
    X(cut_after_shift, 5, 5, 2, 10)                                                                          \
    X(cut_after_slack, 15, 15, -50, 100)                                                                     \
    X(cut_reduction_base, 4, 4, 0, 10) /* 2: +3.1 +- 22.2, 556 games at 60000 nodes */                       \
    X(cut_reduction_offset, 4, 4, 1, 16)                                                                     \
    X(cut_iid_depth, 6, 6, 4, 16)                                                                            \
    X(cut_iid_half_below, 12, 12, 6, 20)                                                                     \
    X(cut_iid_reduction, 4, 4, 2, 10)                                                                        \
    X(cut_check_reduction_depth, 8, 8, 4, 20)                                                                \
    X(passed_push_rank_hash, 3, 3, 2, 6)                                                                     \
    X(passed_push_rank, 5, 5, 3, 6)                                                                          \
    /* all nodes and the exclusion search */                                                                 \
    X(all_futility_count, 5, 5, 1, 20)                                                                       \
    X(all_futility_shift, 6, 6, 2, 10)                                                                       \
    X(all_futility_scale, 5, 5, 1, 12)                                                                       \
    X(all_futility_base, 35, 35, 0, 200)                                                                     \
    X(exclude_futility_scale, 6, 6, 1, 12)                                                                   \
    X(exclude_futility_base, 30, 30, 0, 200)                                                                 \
    X(all_see_shift, 5, 5, 2, 10)                                                                            \
    X(all_see_margin, 125, 125, 0, 400)                                                                      \
    X(all_after_count, 5, 5, 0, 20)                                                                          \
    X(all_after_shift, 5, 5, 2, 10)                                                                          \
    X(all_after_slack, 15, 15, -50, 100)                                                                     \
    X(all_reduction_count, 3, 3, 1, 10)                                                                      \
    X(all_reduction_offset, 1, 1, 1, 16)                                                                     \
    /* late-move reductions from a table: 200 ln(plies) ln(moves) / divisor half-plies */                    \
    X(late_reduction_divisor, 225, 225, 100, 800)                                                            \
    /* all nodes: the larger of the count's rule and the table; -14.6 +- 25.3, 405 games at 60000 nodes */   \
    X(all_reduction_table, 0, 0, 0, 1)                                                                       \
    /* PV nodes: quiet moves after this many; 0: none; 3: +23.7 +- 17.1, 1000 games at 60000 nodes */        \
    X(pv_reduction_from, 0, 3, 0, 20)                                                                        \
    X(pv_reduction_less, 2, 2, 0, 8) /* half-plies below the table there; 0: -10.0 +- 42.9, 174 games */     \
    /* extensions: the reply to a check in the cut, all and low-depth nodes is this many half-plies deeper */   \
    X(check_extension, 1, 0, 0, 2) /* 0: +12.0 +- 10.0, 2724 games at 60000 nodes */                         \
    /* evasions in the opening phase are a half-ply deeper (and reduced a half-ply less in cut nodes) */      \
    X(evasion_extension, 1, 1, 0, 1) /* 0: -9.0 +- 16.1, 1000 games at 60000 nodes */                        \
    /* late-move reductions: half-plies more in a node whose evaluation is no better than two plies before */ \
    X(reduction_worse, 0, 0, 0, 4) /* 2: +4.2 +- 16.9, 1000 games at 60000 nodes */                          \
    /* late-move reductions: half-plies more when the node's table move is a capture */                      \
    X(reduction_capture_hash, 0, 0, 0, 4) /* 2: +0.7 +- 15.9, 1000 games at 60000 nodes */                   \
    /* futility of the quiet moves: centipawns more pruned in a node that is not improving */                \
    X(futility_worse, 0, 0, 0, 200) /* 30: -11.8 +- 22.5, 562 games at 60000 nodes */                        \
    /* null move */                                                                                          \
    X(null_reduction, 8, 8, 4, 14)                                                                           \
    X(null_margin_cap, 96, 96, 0, 400)                                                                       \
    X(null_margin_divisor, 32, 32, 8, 200)                                                                   \
    X(null_depth_divisor, 0, 0, 0, 16) /* 0: none by depth; 6: -12.6 +- 24.4, 415 games */                   \
    X(null_verify_depth, 0, 0, 0, 60) /* 0: none; 16: -0.7 +- 15.8, 1000 games at 60000 nodes */             \
    /* static cut-off of the cut and all nodes: far enough above beta at low depth, the evaluation stands */ \
    /* 16: +0.3 +- 15.5, 1000 games at 60000 nodes; with the PV reductions and history */                    \
    /* pruning on: +0.7 +- 15.6, 1000 games */                                                               \
    X(static_cut_depth, 0, 0, 0, 24)     /* 0: none */                                                       \
    X(static_cut_margin, 0, 70, 20, 200) /* per ply, less one ply when improving */                          \
    /* late-move reductions moved by the quiet move's butterfly and continuation histories */                \
    /* 8192: -3.4 +- 20.4, 615 games; with the PV reductions and history pruning on: */                      \
    /* -1.0 +- 16.9, 1000 games */                                                                           \
    X(reduction_history, 0, 0, 0, 32768) /* history worth a half-ply */                                      \
    /* ProbCut of the cut nodes: a good capture that holds beta plus a margin in a shallower search */       \
    X(probcut_depth, 0, 0, 0, 30) /* 0: none; 10: +1.6 +- 19.5, 633 games */                                 \
    X(probcut_margin, 0, 150, 40, 400)                                                                       \
    X(probcut_reduction, 0, 8, 4, 12)                                                                        \
    /* internal iterative reduction: without a table move, the node searched shallower, not deepened */      \
    X(iir_reduction, 0, 0, 0, 6) /* 0: the deepening; 2: -29.7 +- 39.6, 177 games */                         \
    /* negative extension of a cut node's hash move that another move matches in the exclusion search */     \
    X(singular_negative, 0, 0, 0, 4) /* half-plies lost; 2: 0.0 +- 15.9, 1000 games at 60000 nodes */        \
    /* singular extension of the hash move, in cut nodes and principal-variation nodes */                    \
    X(singular_depth, 16, 16, 8, 30) /* 12: -3.7 +- 37.7, 192 games at 60000 nodes */                        \
    X(singular_reduction_cap, 12, 12, 4, 20)                                                                 \
    X(singular_double_plies, 4, 4, 1, 10)                                                                    \
    X(singular_more_plies, 8, 8, 1, 16)                                                                      \
    X(pv_singular_reduction, 10, 10, 4, 16)                                                                  \
    /* principal-variation nodes */                                                                          \
    X(pv_iid_depth, 6, 6, 4, 16)                                                                             \
    X(pv_iid_deep, 10, 10, 6, 20)                                                                            \
    X(pv_iid_far, 8, 8, 4, 14)                                                                               \
    X(pv_iid_near, 4, 4, 2, 8)                                                                               \
    /* quiescence */                                                                                         \
    X(fine_stand_pat, 5, 5, 0, 30)                                                                           \
    X(fine_no_pawns, 160, 160, 50, 400)                                                                      \
    X(fine_pawn_bonus, 165, 165, 50, 400)                                                                    \
    X(fine_no_minors, 500, 500, 200, 900)                                                                    \
    X(fine_no_rooks, 800, 800, 400, 1400)                                                                    \
    X(fine_check_depth, -1, -1, -4, 2) /* 0: +5.2 +- 16.4, 1000 games at 60000 nodes */                      \
    X(fine_check_slack, 100, 100, 0, 400)                                                                    \
    X(pv_fine_check_depth, -2, -2, -4, 2)                                                                    \
    X(pv_fine_gain_window, 150, 150, 0, 400)                                                                 \
    X(evasion_slack, 10, 10, 0, 60)                                                                          \
    X(evasion_no_pawns, 200, 200, 50, 500)                                                                   \
    X(evasion_no_minors, 500, 500, 200, 900)                                                                 \
    X(evasion_futility, 25, 25, 0, 150)                                                                      \
    /* root */                                                                                               \
    X(aspiration_depth, 14, 14, 4, 30)                                                                       \
    X(aspiration_window, 8, 8, 2, 50)                                                                        \
    /* time use, read by the go command's allocation and the polls; shares in percent */                     \
    /* sudden death: the moves the target and the hard limit spread the usable time over, */                 \
    /* and how many fewer each increment's worth of the clock makes them */                                  \
    X(time_moves, 40, 40, 20, 80)                                                                            \
    X(time_increment_weight, 12, 12, 0, 30)                                                                  \
    X(time_max_moves, 5, 5, 2, 12)                                                                           \
    X(time_max_increment, 3, 3, 0, 10)                                                                       \
    /* the hard limit: at most this share of the clock plus a share of the increment; 0: */                  \
    /* none beyond the allocation's own */                                                                   \
    X(time_max_share, 0, 20, 0, 60)                                                                          \
    X(time_increment_share, 0, 75, 0, 100)                                                                   \
    /* the soft stops after an iteration, in percent of the target */                                        \
    X(time_easy, 25, 25, 5, 100)                                                                             \
    X(time_ordinary, 75, 75, 20, 150)                                                                        \
    X(time_battle, 100, 100, 30, 300)                                                                        \
    /* a falling score: the target times this percent, capped at a share of the clock plus */                \
    /* the increment's share; 0: a falling score thinks on to the hard limit */                              \
    X(time_drop, 0, 300, 0, 800)                                                                             \
    X(time_drop_share, 0, 15, 0, 60)                                                                         \
    /* a best move unchanged over this many iterations stops at this percent of the target */                \
    X(time_stable_iterations, 0, 6, 0, 20) /* 0: no such stop */                                             \
    X(time_stable, 0, 50, 0, 100)                                                                            \
    /* after a ponderhit that goes on thinking, this percent of the pondering counts as */                   \
    /* thought already */                                                                                    \
    X(ponderhit_keep, 100, 100, 0, 100)

struct search_parameters {
#define VELKORO_FIELD(name, design, tuned, low, high) int name;
    VELKORO_SEARCH_PARAMETERS(VELKORO_FIELD)
#undef VELKORO_FIELD
};

// The values the search was built with, and the tuned ones (the default).
inline constexpr search_parameters design_parameters = {
#define VELKORO_DESIGN(name, design, tuned, low, high) design,
    VELKORO_SEARCH_PARAMETERS(VELKORO_DESIGN)
#undef VELKORO_DESIGN
};
inline constexpr search_parameters tuned_defaults = {
#define VELKORO_TUNED(name, design, tuned, low, high) tuned,
    VELKORO_SEARCH_PARAMETERS(VELKORO_TUNED)
#undef VELKORO_TUNED
};

// What a tuner sees of one parameter.
struct parameter_range {
    const char* name;
    int search_parameters::*field;
    int low, high;
};
inline constexpr parameter_range parameter_ranges[] = {
#define VELKORO_RANGE(name, design, tuned, low, high) {#name, &search_parameters::name, low, high},
    VELKORO_SEARCH_PARAMETERS(VELKORO_RANGE)
#undef VELKORO_RANGE
};

// The set every search thread reads. Changed only while no search runs (a setoption stops the search first).
extern search_parameters PARAMETERS;
// The tuned set as it stands: a tuning build lets setoption change it.
extern search_parameters tuned_parameters;

// The modern search reads its own table (search/modern_parameters.h) and, for the clock, the tuned set.
enum class parameter_set { design, tuned, modern };
// What a new engine plays: the modern search, which beat the tuned set in games (see modern_parameters.h).
constexpr parameter_set parameter_set_default = parameter_set::modern;
void parameters_select(parameter_set set);
parameter_set parameters_selected();
// After a change of one tuned value: the active set and the tables derived from it follow.
void parameters_changed();

// The late-move reduction table in half-plies by depth in plies and move count, both capped at 63.
extern int8_t LATE_REDUCTIONS[64][64];
inline int late_reduction(int depth, int n) {
    return LATE_REDUCTIONS[std::clamp(depth / 2, 0, 63)][std::clamp(n, 0, 63)];
}

}  // namespace velkoro
