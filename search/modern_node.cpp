// The modern search's node routine over the node types, and its quiescence search, for both colours.
#include "search/modern_node.h"

#include <algorithm>

#include "board/attacks.h"
#include "board/make.h"
#include "eval/evaluation.h"
#include "eval/network_state.h"
#include "movegen/exchange.h"
#include "search/control.h"
#include "search/draw.h"
#include "search/modern_checks.h"
#include "search/modern_parameters.h"
#include "search/modern_picker.h"
#include "search/modern_root.h"
#include "search/side.h"
#include "search/tablebase.h"
#include "search/transposition.h"

namespace velkoro::modern {

namespace {

using search_detail::side;

constexpr int infinite = score_mate;

bool mate_score(int v) { return v >= score_mate_zone || v <= -score_mate_zone; }

template <Color Us>
bool in_check_now(const search_worker& w) {
    return checks_taken<Us>(*w.board.current) != 0;
}

// The attack maps of the position of frame f, for its move generation, its null move and the evaluation by terms.
void maps_made(search_worker& w, frame* f) {
    if (!f->maps_due) return;
    f->maps_due = false;
    mobility(w.board);
}

// The line's draws at the node of frame f; the fifty-move rule's mate test generates evasions from the maps.
template <Color Us>
bool drawn(search_worker& w, frame* f, bool in_check) {
    if (in_check && fifty_move_draw(w.board)) maps_made(w, f);
    return line_draw<Us>(w.board, f, in_check);
}

// A draw by repetition or the fifty-move rule: 0, or with draw_jitter 1 either way by the node count's low bit.
int line_draw_value(const search_worker& w) {
    return MODERN.draw_jitter ? score_draw - 1 + 2 * static_cast<int>(node_count(w) & 1) : score_draw;
}

// The static evaluation of the position of frame f, made at the make (see there) or on first use. It
// learns no positional gains (the move 0): this search reads none, and the record before may never have been
// evaluated.
int static_value(search_worker& w, frame* f) {
    if (f->evaluation_due) {
        f->evaluation_due = false;
        if (!network_active) maps_made(w, f);
        valuation_mapped(w.board, w.eval, valuation_lowest, valuation_highest, 0);
    }
    return w.board.current->valuation_score;
}

// Asks for the table line of the position a move leads to as soon as the move is picked: the tests that may
// prune it and the make run while the line comes, and the node below reads it first. Inlined always: GCC finds
// a function that only prefetches free of effects, and drops its calls.
template <Color Us>
[[gnu::always_inline]] inline void table_line_ask(const search_worker& w, uint32_t move) {
    zobrist_prefetch(w.table, key_after<Us>(w.board, static_cast<uint16_t>(move)));
}

// Makes a move, recorded at frame f for the plies below. The check sets come at once (the legality and check
// tests read them), and so does the evaluation where the node below reads one (out of check, after a legal
// move): it runs while the table line that node reads first is on its way, which costs more than the
// evaluations of the nodes the line answers. With the network the attack maps wait until the node below first
// needs them (many answer from the table, a draw test or their evaluation before); the evaluation by terms
// reads them. The poll comes first, so that a stop from there finds the position consistent.
template <Color Us>
void make(search_worker& w, frame* f, uint32_t move) {
    thread_state& t = w.modern;
    node_tick(w);
    f->move = static_cast<uint16_t>(move);
    f->continuation = &t.continuation[w.board.position.board[move_from(move)]][move_to(move)];
    do_move<Us>(w.board, static_cast<uint16_t>(move));
    check_sets(w.board);
    (f + 1)->evaluation_due = (f + 1)->maps_due = true;
    if (!side<Us>::illegal(w.board.current) && !side<Us>::checks(w.board.current)) static_value(w, f + 1);
}

// What the table knows of the position: its move and its deepest bounds, depths in plies (-1: none; 0: from
// the quiescence search). Entries read here count as used by this search.
struct table_word {
    uint32_t move = 0;
    int lower = -infinite, lower_depth = -1;
    int upper = infinite, upper_depth = -1;
};

table_word probe(search_worker& w) {
    table_word v;
    zobrist_probe<false>(w.table, ply(w), w.board.current->key, v.move, [&](zobrist_entry& e) {
        if (e.depth_lower && e.depth_lower / 2 > v.lower_depth)
            v.lower_depth = e.depth_lower / 2, v.lower = e.value_lower;
        if (e.depth_upper && e.depth_upper / 2 > v.upper_depth)
            v.upper_depth = e.depth_upper / 2, v.upper = e.value_upper;
        e.age = static_cast<uint8_t>(w.table.YEARS);
        return probe_miss;
    });
    return v;
}

// Table depths are half-plies, as the table's other users count them: a node of d plies writes 2d, the
// quiescence search 1.
void store(search_worker& w, int depth, int best, int alpha_start, int beta, uint32_t best_move, bool pv) {
    if (best >= beta)
        store_lower(w.table, ply(w), w.board.current->key, 2 * depth, best_move, best);
    else if (pv && best > alpha_start && best_move)
        Zobrist_accurate(w.table, ply(w), w.board.current->key, best_move, 2 * depth, best);
    else
        store_upper(w.table, ply(w), w.board.current->key, 2 * depth, best);
}

int history_bonus(int depth) {
    const modern_parameters& p = MODERN;
    return std::min(p.history_bonus_scale * depth - p.history_bonus_base, p.history_bonus_max);
}

void quiet_history_add(search_worker& w, frame* f, uint32_t move, int bonus) {
    thread_state& t = w.modern;
    const int from = move_from(move), to = move_to(move), piece = w.board.position.board[from];
    gravity(t.butterfly[w.board.position.white_to_move ? 0 : 1][from][to], bonus);
    if (!MODERN.continuation_order) return;
    // A null move, or no move before the root, has the empty table, which must stay empty: it is read as the
    // reply histories of every such ply.
    for (const int back : {1, 2, 4})
        if (f[-back].move) gravity((*f[-back].continuation)[piece][to], bonus);
}

// The moves a node searched before its best one, quiet ones and captures apart, for the histories to count
// against them.
struct moves_tried {
    uint16_t quiet[64];
    uint16_t captures[32];
    int quiet_count = 0, capture_count = 0;
    void add(uint32_t move, bool is_quiet) {
        if (is_quiet && quiet_count < 64) quiet[quiet_count++] = static_cast<uint16_t>(move);
        if (!is_quiet && capture_count < 32) captures[capture_count++] = static_cast<uint16_t>(move);
    }
};

// What the best move of a node teaches: the histories of the moves tried, the killers and the counter move.
void histories_update(search_worker& w, frame* f, uint32_t best, const moves_tried& tried, int depth) {
    thread_state& t = w.modern;
    const int bonus = history_bonus(depth);
    if (quiet(w.board.position, best)) {
        quiet_history_add(w, f, best, bonus);
        for (int i = 0; i < tried.quiet_count; ++i) quiet_history_add(w, f, tried.quiet[i], -bonus);
        if (f->killer[0] != best) f->killer[1] = f->killer[0], f->killer[0] = static_cast<uint16_t>(best);
        if (const uint32_t last = f[-1].move)
            t.counter[w.board.position.board[move_to(last)]][move_to(last)] = static_cast<uint16_t>(best);
    } else {
        gravity(capture_entry(t, w.board.position, best), bonus);
    }
    for (int i = 0; i < tried.capture_count; ++i)
        gravity(capture_entry(t, w.board.position, tried.captures[i]), -bonus);
}

}  // namespace

template <Color Us, node_type Type>
int search(search_worker& w, int alpha, int beta, int depth, bool cut_node) {
    thread_state& t = w.modern;
    using S = side<Us>;
    constexpr Color Them = S::them;
    constexpr bool root = Type == node_type::root;
    constexpr bool pv = Type != node_type::non_pv;
    const modern_parameters& p = MODERN;

    constexpr node_type leaf = pv ? node_type::pv : node_type::non_pv;
    if (depth <= 0) return quiescence<Us, leaf>(w, alpha, beta);
    const int ply = velkoro::ply(w);
    frame* const f = t.at(ply);
    const bool in_check = f->in_check = in_check_now<Us>(w);
    if constexpr (pv) t.pv_length[ply] = 0;
    null_distance_set(f, ply);
    if constexpr (!root) {
        if (drawn<Us>(w, f, in_check)) return line_draw_value(w);
        if (ply >= ply_maximum) return in_check ? score_draw : static_value(w, f);
        // Mate-distance pruning: no line from here can beat a mate already found nearer the root.
        alpha = std::max(alpha, ply - score_mate);
        beta = std::min(beta, score_mate - ply - 1);
        if (alpha >= beta) return alpha;
    }
    const int alpha_start = alpha;
    const uint32_t excluded = f->excluded;
    (f + 1)->excluded = 0;
    t.at(ply + 2)->killer[0] = t.at(ply + 2)->killer[1] = 0;

    // The table: a bound deep enough answers a null-window node.
    const table_word tt = excluded ? table_word{} : probe(w);
    if (!pv && !excluded && w.board.current->reversible < 90) {
        if (tt.lower_depth >= depth && tt.lower >= beta) return tt.lower;
        if (tt.upper_depth >= depth && tt.upper <= alpha) return tt.upper;
    }
    if (!root && !excluded && tablebase_probe_due(w.board, 2 * depth))
        if (const int v = tablebase_node_value(w, alpha, beta, 2 * depth); v != probe_miss) return v;

    // The static evaluation, tightened by the table's bounds where they say more (with bound_eval_draws 0, not
    // by a bound at the draw score, which a repetition on another path may have left).
    int eval = no_score;
    bool improving = false;
    if (in_check) {
        f->static_eval = no_score;
    } else {
        if (!excluded) f->static_eval = static_value(w, f);
        eval = f->static_eval;
        const auto tightens = [&](int bound) {
            return !mate_score(bound) && (p.bound_eval_draws || bound != score_draw);
        };
        if (tt.lower_depth >= 0 && tt.lower > eval && tightens(tt.lower)) eval = tt.lower;
        if (tt.upper_depth >= 0 && tt.upper < eval && tightens(tt.upper)) eval = tt.upper;
        improving = improving_at(f);
    }

    if (!pv && !in_check && !excluded) {
        // Razoring; not against an alpha that is a mate for this side: the quiescence search cannot find one.
        if (depth <= p.razor_depth && alpha < score_mate_zone && eval + p.razor_margin * depth < alpha) {
            const int v = quiescence<Us, node_type::non_pv>(w, alpha, alpha + 1);
            if (v <= alpha) return v;
        }
        // Reverse futility. Not against a beta that is a mate of this side: an evaluation cannot show that
        // the mate is no nearer.
        if (depth <= p.rfp_depth && eval < score_mate_zone && beta > -score_mate_zone &&
            eval - p.rfp_margin * (depth - improving) >= beta)
            return eval;
    }
    // From here the node passes or generates moves: both read the attack maps.
    maps_made(w, f);
    if (!pv && !in_check && !excluded) {
        // Null move.
        if (p.nmp_depth && depth >= p.nmp_depth && eval >= beta && f[-1].move && null_allowed<Us>(w) &&
            ply >= t.null_verify_ply && beta > -score_mate_zone) {
            const int r =
                p.nmp_base + depth / p.nmp_depth_divisor + std::min((eval - beta) / p.nmp_eval_divisor, p.nmp_eval_max);
            f->move = 0;
            f->continuation = &t.continuation[0][0];
            make_null(w);
            // The pass keeps the maps and scores the position as it stood, less a tempo.
            (f + 1)->evaluation_due = (f + 1)->maps_due = false;
            const int v = -search<Them, node_type::non_pv>(w, -beta, -beta + 1, depth - r, !cut_node);
            cancel_null(w);
            if (v >= beta) {
                const int held = v >= score_mate_zone ? beta : v;
                if (t.null_verify_ply || depth < p.nmp_verify_depth) return held;
                // Deep down a zugzwang would cut a whole line: the node itself, without a null move, must hold.
                t.null_verify_ply = ply + 3 * (depth - r) / 4;
                const int verified = search<Us, node_type::non_pv>(w, beta - 1, beta, depth - r, false);
                t.null_verify_ply = 0;
                if (verified >= beta) return held;
            }
        }
        // ProbCut.
        const int probcut_beta = beta + p.probcut_margin - (improving ? p.probcut_improving : 0);
        if (p.probcut_depth && depth >= p.probcut_depth && !mate_score(beta) &&
            !(tt.upper_depth >= depth - 3 && tt.upper < probcut_beta)) {
            move_picker<Us> captures(w, f, pick::probcut, tt.move, probcut_beta - f->static_eval);
            bool known_check;
            while (const uint32_t m = captures.next(known_check)) {
                table_line_ask<Us>(w, m);
                make<Us>(w, f, m);
                if (S::illegal(w.board.current)) {
                    cancel_move<Us>(w.board, static_cast<uint16_t>(m));
                    continue;
                }
                int v = -quiescence<Them, node_type::non_pv>(w, -probcut_beta, -probcut_beta + 1);
                if (v >= probcut_beta)
                    v = -search<Them, node_type::non_pv>(w, -probcut_beta, -probcut_beta + 1,
                                                         depth - p.probcut_reduction, !cut_node);
                cancel_move<Us>(w.board, static_cast<uint16_t>(m));
                if (v >= probcut_beta) {
                    store_lower(w.table, ply, w.board.current->key, 2 * (depth - p.probcut_reduction + 1), m, v);
                    return v;
                }
            }
        }
    }
    // Internal iterative reduction.
    if (!root && p.iir_depth && (pv || cut_node) && depth >= p.iir_depth && !tt.move) --depth;

    move_picker<Us> picker(w, f, in_check ? pick::evasion : pick::main, root ? 0 : tt.move);
    const bool tt_capture = tt.move && !quiet(w.board.position, tt.move);
    const bool has_pieces = S::has_pieces(w.board.position);
    int best = -infinite;
    uint32_t best_move = 0;
    int move_count = 0;
    int root_index = t.line;
    moves_tried tried;
    for (;;) {
        uint32_t m;
        bool known_check = false;
        if constexpr (root) {
            if (root_index >= t.root_count) break;
            m = t.root[root_index++].move;
        } else {
            m = picker.next(known_check);
            if (!m) break;
        }
        if (m == excluded) continue;
        table_line_ask<Us>(w, m);
        const bool is_quiet = quiet(w.board.position, m);
        const int history = is_quiet ? quiet_score(t, w.board.position, f, m) : capture_entry(t, w.board.position, m);
        int new_depth = depth - 1;

        // Moves not worth making, once a line that does not lose is known.
        if (!root && best > -score_mate_zone && has_pieces) {
            if (p.discovered_flag && is_quiet && !known_check) known_check = discovered_check<Us>(w.board, m);
            const int lmr_depth = std::max(new_depth - modern_reduction(depth, move_count + 1) / 1024, 0);
            if (is_quiet && !known_check) {
                if (!in_check && depth <= p.lmp_depth) {
                    const int count = p.lmp_base + depth * depth;
                    if (move_count >= (improving ? count : count * p.lmp_worse / 100)) {
                        picker.skip_quiets();
                        continue;
                    }
                }
                if (lmr_depth < p.history_prune_depth && history < -p.history_prune_scale * depth) continue;
                if (!in_check && lmr_depth < p.futility_depth && alpha < score_mate_zone &&
                    eval + p.futility_base + p.futility_scale * lmr_depth <= alpha)
                    continue;
                if (lmr_depth < p.see_depth && exchange<Us>(w.board, m) < -p.see_quiet * lmr_depth) continue;
            } else if (!is_quiet && !known_check) {
                if (depth < p.see_depth && exchange<Us>(w.board, m) < -p.see_capture * depth) continue;
            }
        }

        // Singular extension: a table move that no other move comes near is searched deeper.
        int extension = 0;
        if (!root && p.singular_depth && depth >= p.singular_depth && m == tt.move && !excluded &&
            tt.lower_depth >= depth - 3 && !mate_score(tt.lower) && ply < 2 * t.depth) {
            const int singular_beta = tt.lower - p.singular_margin * depth;
            f->excluded = static_cast<uint16_t>(m);
            const int v = search<Us, node_type::non_pv>(w, singular_beta - 1, singular_beta, (depth - 1) / 2, cut_node);
            f->excluded = 0;
            if (v < singular_beta) {
                extension = 1;
                if (!pv && v < singular_beta - p.singular_double && f->double_extensions < p.singular_double_limit)
                    extension = 2;
            } else if (singular_beta >= beta) {
                return singular_beta;  // several moves hold beta: the node cuts
            } else if (p.singular_negative && tt.lower >= beta) {
                extension = -1;
            }
        }

        // With check_extension_see a check that loses by the exchange is not extended: the balance is taken
        // before the move, of the moves that may check.
        const bool check_loses = p.check_extension_see && extension == 0 && ply < 2 * t.depth &&
                                 may_check<Us>(w.board, m) && exchange<Us>(w.board, m) < 0;
        make<Us>(w, f, m);
        if (S::illegal(w.board.current)) {
            cancel_move<Us>(w.board, static_cast<uint16_t>(m));
            continue;
        }
        ++move_count;
        const bool gives_check = S::checks(w.board.current);
        if (extension == 0 && gives_check && ply < 2 * t.depth && !check_loses) extension = p.check_extension;
        new_depth += extension;
        (f + 1)->double_extensions = f->double_extensions + (extension == 2 ? 1 : 0);
        const uint64_t nodes_before = root ? node_count(w) : 0;
        if constexpr (pv) t.pv_length[ply + 1] = 0;

        int v = -infinite;
        bool null_window = !pv || move_count > 1;
        // Late-move reductions.
        if (p.lmr_depth && depth >= p.lmr_depth && move_count > 1 + (root ? 1 : 0) &&
            (is_quiet || picker.losing_capture())) {
            int r = modern_reduction(depth, move_count);
            if (!improving) r += p.lmr_improving;
            if (pv) r -= p.lmr_pv;
            if (cut_node) r += p.lmr_cut;
            if (tt_capture) r += p.lmr_tt_capture;
            if (gives_check) r -= p.lmr_check;
            if (is_quiet) r -= history * 1024 / (p.continuation_order ? p.lmr_history_continuation : p.lmr_history);
            const int reduced = std::max(1, std::min(new_depth, new_depth - r / 1024));
            v = -search<Them, node_type::non_pv>(w, -alpha - 1, -alpha, reduced, true);
            null_window = v > alpha && reduced < new_depth;
        }
        if (null_window) v = -search<Them, node_type::non_pv>(w, -alpha - 1, -alpha, new_depth, !cut_node);
        if (pv && (move_count == 1 || v > alpha)) v = -search<Them, node_type::pv>(w, -beta, -alpha, new_depth, false);
        cancel_move<Us>(w.board, static_cast<uint16_t>(m));

        if constexpr (root) {
            root_entry& e = t.root[root_index - 1];
            e.nodes += node_count(w) - nodes_before;
            if (move_count == 1 || v > alpha) {
                e.score = v;
                e.seldepth = selective_depth(w);
                t.pv[0][0] = static_cast<uint16_t>(m);
                std::copy_n(t.pv[1], t.pv_length[1], t.pv[0] + 1);
                t.pv_length[0] = t.pv_length[1] + 1;
                if (v > alpha) root_best_found(w, root_index - 1, v, alpha_start, beta);
            } else {
                e.score = -infinite;
            }
        }
        if (v > best) {
            best = v;
            if (v > alpha) {
                best_move = m;
                if (pv && !root) {
                    t.pv[ply][0] = static_cast<uint16_t>(m);
                    std::copy_n(t.pv[ply + 1], t.pv_length[ply + 1], t.pv[ply] + 1);
                    t.pv_length[ply] = t.pv_length[ply + 1] + 1;
                }
                if (v >= beta) break;
                alpha = v;
            }
        }
        if (m != best_move) tried.add(m, is_quiet);
    }

    if (move_count == 0) return excluded ? alpha : in_check ? ply - score_mate : score_draw;
    if (best_move) histories_update(w, f, best_move, tried, depth);
    // A root line after the first leaves the lines found out: its best is no bound of the root position.
    if (!excluded && !(root && t.line > 0)) store(w, depth, best, alpha_start, beta, best_move, pv);
    return best;
}

template <Color Us, node_type Type>
int quiescence(search_worker& w, int alpha, int beta) {
    thread_state& t = w.modern;
    using S = side<Us>;
    constexpr Color Them = S::them;
    const modern_parameters& p = MODERN;
    const int ply = velkoro::ply(w);
    frame* const f = t.at(ply);
    null_distance_set(f, ply);
    const bool in_check = in_check_now<Us>(w);
    if (drawn<Us>(w, f, in_check)) return line_draw_value(w);
    if (ply >= ply_maximum) return in_check ? score_draw : static_value(w, f);
    const int alpha_start = alpha;

    const table_word tt = probe(w);
    if (Type == node_type::non_pv) {
        if (tt.lower_depth >= 0 && tt.lower >= beta) return tt.lower;
        if (tt.upper_depth >= 0 && tt.upper <= alpha) return tt.upper;
    }
    int best = -infinite, stand = no_score;
    if (in_check) {
        f->static_eval = no_score;
    } else {
        stand = best = f->static_eval = static_value(w, f);
        if (stand >= beta) return stand;
        alpha = std::max(alpha, stand);
    }

    maps_made(w, f);
    move_picker<Us> picker(w, f, in_check ? pick::evasion : pick::quiescence, tt.move);
    uint32_t best_move = 0;
    int move_count = 0;
    bool known_check;
    while (const uint32_t m = picker.next(known_check)) {
        table_line_ask<Us>(w, m);
        if (!in_check) {
            // Delta pruning: even the man taken would not bring the score up to alpha (with delta_checks, a
            // capture that gives check is searched all the same).
            const int gain = worth[victim_of(w.board.position, m)];
            if (p.delta_margin && !move_is_promotion(m) && stand + gain + p.delta_margin <= alpha &&
                !(p.delta_checks && capture_checks<Us>(w.board, m))) {
                best = std::max(best, stand + gain + p.delta_margin);
                continue;
            }
            if (p.quiescence_see >= 0 && gain < worth[w.board.position.board[move_from(m)]] &&
                exchange<Us>(w.board, m) < -p.quiescence_see)
                continue;
        }
        make<Us>(w, f, m);
        if (S::illegal(w.board.current)) {
            cancel_move<Us>(w.board, static_cast<uint16_t>(m));
            continue;
        }
        ++move_count;
        const int v = -quiescence<Them, Type>(w, -beta, -alpha);
        cancel_move<Us>(w.board, static_cast<uint16_t>(m));
        if (v > best) {
            best = v;
            if (v > alpha) {
                best_move = m;
                if (v >= beta) break;
                alpha = v;
            }
        }
    }
    if (in_check && move_count == 0) return ply - score_mate;
    if (best >= beta)
        store_lower_fine(w.table, ply, w.board.current->key, best_move, best);
    else if (best <= alpha_start)
        store_upper_fine(w.table, ply, w.board.current->key, best);
    return best;
}

#define VELKORO_MODERN_INSTANCES(Us, Type)                              \
    template int search<Us, Type>(search_worker&, int, int, int, bool); \
    template int quiescence<Us, Type>(search_worker&, int, int);
VELKORO_MODERN_INSTANCES(White, node_type::root)
VELKORO_MODERN_INSTANCES(Black, node_type::root)
VELKORO_MODERN_INSTANCES(White, node_type::pv)
VELKORO_MODERN_INSTANCES(Black, node_type::pv)
VELKORO_MODERN_INSTANCES(White, node_type::non_pv)
VELKORO_MODERN_INSTANCES(Black, node_type::non_pv)
#undef VELKORO_MODERN_INSTANCES

}  // namespace velkoro::modern
