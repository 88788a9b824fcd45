// What the node routines share: colour-dependent record fields, child routing, the in-check move order.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "board/geometry.h"
#include "board/make.h"
#include "board/position.h"
#include "eval/evaluation.h"
#include "eval/material.h"
#include "movegen/exchange.h"
#include "movegen/generators.h"
#include "movegen/legal.h"
#include "movegen/picker.h"
#include "movegen/see.h"
#include "search/conventions.h"
#include "search/draw.h"
#include "search/histories.h"
#include "search/nodes.h"
#include "search/parameters.h"
#include "search/quiescence.h"
#include "search/side.h"
#include "search/state.h"
#include "search/tablebase.h"
#include "search/transposition.h"
#include "search/worker.h"

namespace velkoro::node_detail {

// 2^e for the pruning margins; a negative exponent gives 0 (the fraction truncates).
constexpr int power2(int e) { return e < 0 ? 0 : e > 30 ? (1 << 30) : (1 << e); }
constexpr int floor_log2(unsigned n) { return n ? std::bit_width(n) - 1 : 0; }

using search_detail::make_evaluated;
using search_detail::pick;
using search_detail::side;
using search_detail::take_back;

// Much material left on the board of the current record: evasions then get more depth (where that is on).
inline bool opening_phase(const search_worker& w) { return material_phase(w.board.current->material) >= 18; }
inline bool evasion_extended(const search_worker& w) { return PARAMETERS.evasion_extension && opening_phase(w); }

// A late move's reduced depth moved by the node: `reduction_worse` half-plies lower when the node is not
// improving, `reduction_capture_hash` lower when its table move is a capture (the quiet moves are then less
// likely to matter). Never below one ply where it was above.
inline int reduced_further(const search_worker& w, int reduced, bool hash_capture) {
    const search_parameters& p = PARAMETERS;
    const int more = (ply_here(w)->improving ? 0 : p.reduction_worse) + (hash_capture ? p.reduction_capture_hash : 0);
    return more ? std::max(reduced - more, std::min(reduced, 2)) : reduced;
}

// A table move that takes a man.
inline bool capture_move(const search_worker& w, uint32_t move) {
    return move && w.board.position.board[move_to(move)] != empty_square;
}

// What the futility tests add to beta: `futility_worse` in a node that is not improving, so it prunes more.
inline int futility_worse(const search_worker& w) { return ply_here(w)->improving ? 0 : PARAMETERS.futility_worse; }

// The depth of a checking move's reply in the cut, all and low-depth nodes: `extension` half-plies (a passed
// pawn's push) or the check's own, whichever is larger, onto the ply the move uses.
inline int check_reply_depth(int depth, int extension) {
    return depth - 2 + std::max(extension, PARAMETERS.check_extension);
}

// The opening tests of a cut or all node of Us: a bound outside the score range, a draw, the ply limit. Returns
// the node's answer, or probe_miss when it has to search; the child's move is cleared on the way.
template <Color Us>
inline int node_entry(search_worker& w, int beta, bool in_check) {
    if (beta < -score_bound) return -score_bound;
    if (beta > score_bound) return score_bound;
    w.board.current[1].move = 0;
    if (node_drawn<Us>(w.board, in_check)) return score_draw;
    if (ply(w) >= ply_maximum) return w.board.current->valuation_score;
    return probe_miss;
}

// The opening tests of a node not in check, its evaluation put on the stack.
template <Color Us>
inline int node_entry_evaluated(search_worker& w, int beta) {
    const int v = node_entry<Us>(w, beta, false);
    if (v == probe_miss) ply_evaluated(w, w.board.current->valuation_score);
    return v;
}
// The same for a node in check.
template <Color Us>
inline int node_entry_in_check(search_worker& w, int beta) {
    const int v = node_entry<Us>(w, beta, true);
    if (v == probe_miss) ply_evaluated(w, no_score);
    return v;
}

// A null-window node's answer from the endgame tables, or probe_miss when they are not probed or do not decide it.
inline int tablebase_cut(search_worker& w, int beta, int depth) {
    return tablebase_probe_due(w.board, depth) ? tablebase_node_value(w, beta - 1, beta, depth) : probe_miss;
}

// A static or null-move answer of a position not in check, unless the side to move has no legal move: a
// stalemate scores the draw whatever the board looks like.
template <Color Us>
inline int unless_stalemate(search_worker& w, int v) {
    return any_legal_move<Us>(w.board, false) ? v : score_draw;
}

// A picker record for a new node: the table move first, every enemy man a target.
template <Color Us>
inline void picker_start(search_worker& w, next_record& r, uint32_t hash_move) {
    r.hash_move = static_cast<int32_t>(hash_move);
    r.index = 0;
    r.bad_count = 0;
    r.gain_threshold = 0;
    r.targets = side<Us>::theirs(w.board.position);
    const ply_state* const s = ply_here(w);
    r.killer_1 = s->killer_1;
    r.killer_2 = s->killer_2;
    picker_histories(w, r);
}

// Far below beta, short of depth 20, only the moves that may gain are offered (no pawn captures when further
// still), counted from 1; otherwise the full order. Returns the move count to start from.
template <Color Us>
inline int picker_by_margin(const search_worker& w, next_record& r, int beta, int score, int depth, int slack) {
    const search_parameters& p = PARAMETERS;
    if (depth < p.prune_depth_limit && beta - score >= p.reduced_scale * depth - slack) {
        r.stage = picker_reduced;
        if (beta - score >= p.reduced_scale * depth - p.reduced_no_pawns)
            r.targets &= ~side<Us>::their(w.board.position, white_pawn);
        return 1;
    }
    r.stage = picker_full;
    return 0;
}

// Late-move pruning: a quiet move this late in the list at this depth is not searched. Never the first move
// (a share of a small count can reach zero), never while the bound is a mate score (a quiet move may be the only
// defence, or the mate) and never in check (callers are not). The count is cut to a share when the node's
// evaluation is no better than two plies before.
inline bool late_move_pruned(const search_worker& w, int depth, int n, int beta) {
    const search_parameters& p = PARAMETERS;
    if (!p.late_pruning || depth > p.late_pruning_depth || n == 0 || beta <= -score_mate_zone ||
        beta >= score_mate_zone)
        return false;
    const int plies = (depth + 1) / 2;
    const int count = p.late_pruning_base + plies * plies;
    return n >= (ply_here(w)->improving ? count : count * p.late_pruning_worse / 100);
}

// History pruning: a quiet move after the first whose histories have kept failing is not searched at low depth.
// Never with a mate bound, and never in check (callers are not).
inline bool history_pruned(const search_worker& w, int depth, int n, int beta, int piece, uint32_t move) {
    const search_parameters& p = PARAMETERS;
    if (!p.history_prune_depth || depth > p.history_prune_depth || n == 0 || beta <= -score_mate_zone ||
        beta >= score_mate_zone)
        return false;
    return quiet_history(w, piece, move) < -p.history_prune_scale * ((depth + 1) / 2);
}

// Exchange pruning by a margin that grows with depth: a move after the first, not the table move nor a
// promotion, whose exchange on its destination loses more than the margin a ply is not searched. Never with a
// mate bound, and never in check (callers are not).
template <Color Us>
inline bool exchange_pruned(const search_worker& w, int depth, int n, int beta, uint32_t move, bool is_hash) {
    const search_parameters& p = PARAMETERS;
    if (depth > p.exchange_prune_depth || n == 0 || is_hash || beta <= -score_mate_zone || beta >= score_mate_zone ||
        move_special_of(move) >= special_promote_knight)
        return false;
    const position_record& pos = w.board.position;
    const bool quiet = pos.board[move_to(move)] == empty_square && move_special_of(move) != special_en_passant;
    const int margin = (quiet ? p.exchange_quiet_margin : p.exchange_capture_margin) * ((depth + 1) / 2);
    return exchange_value<Us>(pos, move) < -margin;
}

// A quiet move the move-count or the history rule leaves unsearched.
inline bool quiet_pruned(const search_worker& w, int depth, int n, int beta, int piece, uint32_t move) {
    return late_move_pruned(w, depth, n, beta) || history_pruned(w, depth, n, beta, piece, move);
}

// A node not in check whose evaluation stands far enough above beta at low depth answers with it. Never with a
// mate bound, and a position without a legal move still gets its draw.
template <Color Us>
inline int static_cut(search_worker& w, int beta, int depth, int score) {
    const search_parameters& p = PARAMETERS;
    if (depth > p.static_cut_depth || beta <= -score_mate_zone || beta >= score_mate_zone) return probe_miss;
    const int plies = (depth + 1) / 2 - (ply_here(w)->improving ? 1 : 0);
    if (score - p.static_cut_margin * plies < beta) return probe_miss;
    return unless_stalemate<Us>(w, score);
}

// A late move's reduced depth moved by its history (`quiet_history`): a quiet move that has been cutting is
// reduced less, one that keeps failing more. Never deeper than the unreduced `full`, and the history never
// pushes the reply below one ply where the plain reduction left it above.
inline int history_reduced(int reduced, int full, int history) {
    const int per_half_ply = PARAMETERS.reduction_history;
    if (!per_half_ply) return reduced;
    const int d = reduced + history / per_half_ply;
    return d > reduced ? std::min(d, full) : std::max(d, std::min(reduced, 2));
}

// A late move's depth with the table's reduction where it reduces more than the plain one: never below one ply
// where the plain reduction left the reply above it.
inline int table_reduced(int full, int plain, int depth, int n) {
    const int table = late_reduction(depth, n);
    if (table <= plain) return full - plain;
    return std::max(full - table, std::min(full - plain, 2));
}

// Internal iterative reduction: a node without a table move is searched this much shallower instead of deepened
// first. Not while a bound is a mate score, where the lost plies would hide the mate; never below one ply.
inline int iir_depth(int depth, int alpha, int beta) {
    const int r = PARAMETERS.iir_reduction;
    if (!r || alpha < -score_mate_zone || beta > score_mate_zone) return depth;
    return std::max(depth - r, 2);
}

// An evasion's word re-keyed for the in-check order: a quiet one by the killers, else by its history (under
// `history_mask`), so that a descending sort puts it among the rest; the others keep their word.
inline move_entry evasion_key(const search_worker& w, move_entry word, uint16_t k1, uint16_t k2,
                              uint32_t history_mask) {
    if (word > 0x80000000u) return word;
    const uint32_t m = word & move_code_mask;
    if (m == k1) return word | 0x7FFF8000u;
    if (m == k2) return word | 0x7FFF0000u;
    return word | (w.moves.history_value[w.board.position.board[move_from(m)]][move_to(m)] & history_mask) << 15;
}

// The null move of a cut node (reply searched as an all node) or of an all node (reply as a cut node), the
// reply's depth cut by the margin over beta. Returns the score when the pass still holds beta, else probe_miss.
// From `null_verify_depth` on, a pass that holds is believed only when the node itself, searched at the reply's
// depth without a null move of its own, holds beta too: a zugzwang would otherwise cut a deep line.
template <Color Us, bool CutNode>
inline int null_move_test(search_worker& w, int beta, int depth) {
    constexpr Color Them = side<Us>::them;
    const int d = null_depth(w, depth, beta);
    make_null(w);
    constexpr node_kind reply = CutNode ? node_kind::all : node_kind::cut;
    constexpr node_kind own = CutNode ? node_kind::cut : node_kind::all;
    const int v = -null_window<Them, reply>(w, 1 - beta, d);
    cancel_null(w);
    if (v < beta) return probe_miss;
    const int verify_from = PARAMETERS.null_verify_depth;
    if (!verify_from || depth < verify_from) return v;
    dynamic_record* const here = w.board.current;
    const uint8_t flags = here->material_flags;
    here->material_flags = static_cast<uint8_t>(flags & ~null_bit<Us>);
    const int verified = null_window<Us, own>(w, beta, d);
    here->material_flags = flags;
    return verified >= beta ? v : probe_miss;
}

// The in-check loops that prune nothing before making a move.
constexpr auto no_pruning = [](move_entry, uint32_t) { return false; };

// A fail-high's score and move, or the best score of a node that failed low (move 0).
struct evasion_outcome {
    int value;
    uint32_t cut_move;
};

// The move loop of the in-check null-window nodes over an ordered evasion list. Each move but `excluded`
// passes the undo test (a skip that counts as a searched move scoring 0) and then `prune(word, move)`; it is
// made and evaluated in the lazy window around beta, and a legal one is scored by `score_child(move, gives_check, n)`,
// n counting the moves before it. The first score at beta ends the loop.
template <Color Us, typename Prune, typename Child>
inline evasion_outcome evasion_loop(search_worker& w, const move_entry* list, int count, int beta, int lazy, int best,
                                    uint32_t excluded, Prune prune, Child score_child) {
    using S = side<Us>;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const move_entry word = list[i];
        const uint32_t m = word & move_code_mask;
        if (m == excluded) continue;
        if (undo_test(w, m, beta)) {
            ++n;
            best = std::max(best, 0);
            continue;
        }
        if (prune(word, m)) continue;
        make_evaluated<Us>(w, m, beta - lazy, beta + lazy);
        if (S::illegal(w.board.current)) {
            take_back<Us>(w, m);
            continue;
        }
        const int v = score_child(m, S::checks(w.board.current), n);
        take_back<Us>(w, m);
        best = std::max(best, v);
        if (v >= beta) return {v, m};
        ++n;
    }
    return {best, 0};
}

// In-check move order: the hash move alone first (when given), then the evasions without it, the quiet ones
// re-keyed by the killers and the history and all sorted in descending order. Returns the number of words.
template <Color Us>
inline int evasion_order(search_worker& w, move_entry* list, uint32_t hash_move, uint32_t history_mask) {
    int count = 0;
    if (hash_move) list[count++] = hash_move;
    move_entry* const first = list + count;
    move_entry* const end = evasion_moves<Us>(w.board, first, ~bitboard{0});
    const uint16_t k1 = ply_here(w)->killer_1, k2 = ply_here(w)->killer_2;
    move_entry* out = first;
    for (move_entry* p = first; p != end; ++p)
        if ((*p & move_code_mask) != hash_move) *out++ = evasion_key(w, *p, k1, k2, history_mask);
    *out = 0;
    std::sort(first, out, [](move_entry a, move_entry b) { return a > b; });
    return static_cast<int>(out - list);
}

}  // namespace velkoro::node_detail
