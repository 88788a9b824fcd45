// The null-window quiescence search: stand pat, captures worth their risk, quiet checks near the horizon.
#include "search/quiescence.h"

#include <algorithm>

#include "board/make.h"
#include "board/position.h"
#include "eval/evaluation.h"
#include "movegen/check_quiet.h"
#include "movegen/generators.h"
#include "movegen/picker.h"
#include "movegen/see.h"
#include "search/conventions.h"
#include "search/draw.h"
#include "search/fine_common.h"
#include "search/transposition.h"

namespace velkoro {

using namespace fine_detail;

namespace {

// Draw tests, the bound clamp, the depth guard and the table; probe_miss when the node has to search.
template <Color Us>
inline int32_t fine_prologue(search_worker& w, int32_t beta, uint32_t& hash_move, bool in_check) {
    if (node_drawn<Us>(w.board, in_check)) return score_draw;
    // A beta outside the score bounds is already decided, so the clamp answers without searching.
    if (beta < -score_bound) return -score_bound;
    if (beta > score_bound) return score_bound;
    if (ply(w) >= ply_maximum) return w.board.current->valuation_score;
    return zobrist_probe<false>(w.table, ply(w), w.board.current->key, hash_move, [beta](const zobrist_entry& e) {
        if (e.depth_lower && e.value_lower >= beta) return static_cast<int32_t>(e.value_lower);
        // In the window (beta - 1, beta) an upper bound below beta is enough to fail low. Exact
        // entries need no case of their own, unlike in the open-window probe.
        if (e.depth_upper && e.value_upper < beta) return static_cast<int32_t>(e.value_upper);
        return probe_miss;
    });
}

// Makes a move, evaluates it in the lazy window around beta and searches the reply; probe_miss if illegal.
template <Color Us>
inline int32_t fine_child(search_worker& w, uint32_t move, int32_t beta, int32_t child_depth) {
    using S = side<Us>;
    make_evaluated<Us>(w, move, beta - PARAMETERS.fine_lazy, beta + PARAMETERS.fine_lazy);
    // An illegal move is known only after it has been made and evaluated; it is undone here, and
    // fine_take ignores the probe_miss.
    if (S::illegal(w.board.current)) {
        take_back<Us>(w, move);
        return probe_miss;
    }
    // The reply's window is (-beta, 1 - beta). For beta 50 the reply searches with beta -49: a
    // reply score of -50 comes back as 50 and reaches beta, while -49 comes back as 49 and fails.
    const int32_t v = S::checks(w.board.current) ? -search_fine_check<S::them>(w, 1 - beta, child_depth)
                                                 : -search_fine<S::them>(w, 1 - beta, child_depth);
    take_back<Us>(w, move);
    return v;
}

// A searched move's score against the running best; true when it reached beta (the lower bound is then written).
inline bool fine_take(search_worker& w, int32_t& best, uint32_t move, int32_t v, int32_t beta) {
    // Scores below beta still raise best, which makes the result fail-soft, but only a score that
    // reaches beta is stored here. The key is that of the current record, so the move must already
    // be taken back.
    if (v == probe_miss || v <= best) return false;
    best = v;
    if (v < beta) return false;
    store_lower_fine(w.table, ply(w), w.board.current->key, move, v);
    return true;
}

}  // namespace

// Takes the static score as a floor, then tries captures and, if depth and score allow, quiet
// checks. The first move to reach beta returns at once; otherwise the best score is stored as an
// upper bound.
template <Color Us>
int32_t search_fine(search_worker& w, int32_t beta, int32_t depth) {
    using S = side<Us>;
    uint32_t hash_move = 0;
    if (const int32_t v = fine_prologue<Us>(w, beta, hash_move, false); v != probe_miss) return v;
    const search_parameters& p = PARAMETERS;
    const dynamic_record* const here = w.board.current;

    int32_t best = here->valuation_score + p.fine_stand_pat;
    if (best >= beta) return best;
    // Kept apart from best, which the pawn bonus may replace below, so that the later margins are
    // still measured from the stand-pat score.
    const int32_t standing = best;
    bitboard targets = S::theirs(w.board.position);
    if (standing < beta - p.fine_no_pawns) {
        targets &= ~S::their(w.board.position, white_pawn);
        // The bonus is granted only when an enemy pawn is actually attacked, since only then has
        // leaving pawns out of the targets cost a capture.
        if (S::attack(here) & S::their(w.board.position, white_pawn)) best = here->valuation_score + p.fine_pawn_bonus;
    }
    // These tests stand on their own, outside the pawn branch, so each margin alone decides its
    // kind of piece. Queens are never excluded.
    if (standing < beta - p.fine_no_minors) targets &= ~S::their_minors(w.board.position);
    if (standing < beta - p.fine_no_rooks) targets &= ~S::their(w.board.position, white_rook);

    move_entry list[picker_room];
    capture_moves<Us>(w.board, list, targets);
    mark_hash_move(list, hash_move, 0xFFFF0000u);
    for (int i = 0; move_entry word = take_largest(list, i); ++i) {
        const uint32_t move = word & move_code_mask;
        // Losing captures are dropped for good here, not deferred as in the open-window search.
        // The hash move and movers standing on the xray set are exempt, and the exchange test runs
        // last because the other conditions can spare it.
        if (!(word & capture_safe) && move != hash_move && !on(S::xray(here), move_from(move)) &&
            !see<Us>(w.board, word))
            continue;
        if (fine_take(w, best, move, fine_child<Us>(w, move, beta, depth - 1), beta)) return best;
    }

    // The margin is 12 << 4 = 192 at depth 0 and halves with each ply below, so 96 at depth -1.
    // That is half the open-window margin at equal depth.
    if (depth >= p.fine_check_depth &&
        here->valuation_score >= beta - (12 << (std::min(depth, 8) + 4)) - p.fine_check_slack) {
        // The captures are finished by now, so their list is reused; a zero word ends the new one.
        check_quiet<Us>(w.board, list, targets);
        for (int i = 0; list[i]; ++i) {
            const uint32_t move = list[i] & move_code_mask;
            if (fine_take(w, best, move, fine_child<Us>(w, move, beta, depth - 1), beta)) return best;
        }
    }
    store_upper_fine(w.table, ply(w), w.board.current->key, best);
    return best;
}

// Searches evasions when the side is in check, with no standing pat. Losing or hopeless evasions
// may be skipped, but only while beta lies above the mated zone; otherwise every evasion counts,
// because a skipped one could be the move that avoids mate.
template <Color Us>
int32_t search_fine_check(search_worker& w, int32_t beta, int32_t depth) {
    uint32_t hash_move = 0;
    if (const int32_t v = fine_prologue<Us>(w, beta, hash_move, true); v != probe_miss) return v;
    const dynamic_record* const here = w.board.current;

    int32_t best;
    // best is declared without a value, so evasion_targets has to set it before fine_take first
    // compares against it.
    const bitboard targets = evasion_targets<Us>(w, beta, best);
    move_entry list[picker_room];
    evasion_moves<Us>(w.board, list, targets);
    const int32_t child_depth = evasion_child_depth(list, depth);
    mark_hash_move(list, hash_move, 0xFFF00000u);
    const uint8_t null_flag = null_bit<Us>;
    bool pruned = false;
    for (int i = 0; move_entry word = take_largest(list, i); ++i) {
        const uint32_t move = word & move_code_mask;
        const int to = move_to(move);
        if ((word & move_flag) && beta > -score_mate_zone && move != hash_move && !see<Us>(w.board, word)) {
            pruned = true;
            continue;
        }
        // A move to an empty square is skipped when the static score plus the gain recorded for
        // this piece and move stays below beta plus the margin. With score 10, gain 30 and beta
        // 50, the test is 40 < 50 + evasion_futility. The board is read before the move is made,
        // so the mover still stands on its from square.
        if (w.board.position.board[to] == empty_square && !(move & 0x6000) && move != hash_move &&
            (here->material_flags & null_flag) &&
            here->valuation_score + w.eval.gains.slot(w.board.position.board[move_from(move)], move) <
                beta + PARAMETERS.evasion_futility &&
            beta > -score_mate_zone) {
            pruned = true;
            continue;
        }
        if (fine_take(w, best, move, fine_child<Us>(w, move, beta, child_depth), beta)) return best;
    }
    // A position whose moves were pruned is never reported as mate.
    if (pruned && best < -score_mate_zone) best = beta - 1;
    store_upper_fine(w.table, ply(w), w.board.current->key, best);
    return best;
}

// These match the header's extern declarations; its inline colour wrappers also rely on them to
// link.
template int32_t search_fine<White>(search_worker&, int32_t, int32_t);
template int32_t search_fine<Black>(search_worker&, int32_t, int32_t);
template int32_t search_fine_check<White>(search_worker&, int32_t, int32_t);
template int32_t search_fine_check<Black>(search_worker&, int32_t, int32_t);

}  // namespace velkoro
