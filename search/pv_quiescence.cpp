// The open-window quiescence search below principal-variation nodes: exact scores with their best move.
#include <algorithm>

#include "board/make.h"
#include "board/position.h"
#include "eval/evaluation.h"
#include "movegen/check_quiet.h"
#include "movegen/gain.h"
#include "movegen/generators.h"
#include "movegen/picker.h"
#include "movegen/see.h"
#include "search/conventions.h"
#include "search/draw.h"
#include "search/fine_common.h"
#include "search/quiescence.h"
#include "search/transposition.h"

namespace velkoro {

using namespace fine_detail;

namespace {

// Draw tests, the +-30000 tests, the depth guard and the table (an exact entry of any depth ends the node).
template <Color Us>
inline int32_t pv_fine_prologue(search_worker& w, int32_t alpha, int32_t beta, uint32_t& hash_move, bool in_check) {
    // The order matters: draws come first, then the window tests, and the ply guard comes before
    // the probe. At ply_maximum the node returns its static score, which keeps the recursion
    // bounded.
    if (node_drawn<Us>(w.board, in_check)) return score_draw;
    if (beta < -score_mate) return -score_mate;
    if (alpha > score_mate) return score_mate;
    if (ply(w) >= ply_maximum) return w.board.current->valuation_score;
    // hash_move is filled through the reference, so a probe that ends in probe_miss can still hand
    // the caller a move to try first.
    return zobrist_probe<false>(w.table, ply(w), w.board.current->key, hash_move,
                                [alpha, beta](const zobrist_entry& e) {
                                    if (e.flags & flag_exact) return static_cast<int32_t>(e.value_upper);
                                    // A bound counts only when its depth field is non-zero. A
                                    // lower bound must reach beta and an upper bound must not
                                    // exceed alpha; one that falls inside the window cannot settle
                                    // an open-window node.
                                    if (e.depth_lower && e.value_lower >= beta)
                                        return static_cast<int32_t>(e.value_lower);
                                    if (e.depth_upper && e.value_upper <= alpha)
                                        return static_cast<int32_t>(e.value_upper);
                                    return probe_miss;
                                });
}

// Makes a move, evaluates it fully and searches the reply with the open window; probe_miss if illegal.
template <Color Us>
inline int32_t pv_fine_child(search_worker& w, uint32_t move, int32_t alpha, int32_t beta, int32_t child_depth) {
    using S = side<Us>;
    // The full valuation range is asked for because the reply stands pat on this score, and an
    // exact result cannot rest on a cut-off evaluation.
    make_evaluated<Us>(w, move, valuation_lowest, valuation_highest);
    // Legality is read from the new position's record, so the move has to be made and evaluated
    // first. Both exits take it back.
    if (S::illegal(w.board.current)) {
        take_back<Us>(w, move);
        return probe_miss;
    }
    // The window is negated and swapped for the other side: (20, 50) becomes (-50, -20). A
    // checking move needs the in-check variant, since pv_search_fine lets its side stand pat.
    const int32_t v = S::checks(w.board.current) ? -pv_search_fine_check<S::them>(w, -beta, -alpha, child_depth)
                                                 : -pv_search_fine<S::them>(w, -beta, -alpha, child_depth);
    take_back<Us>(w, move);
    return v;
}

// The node's running result: best score, window and best move.
struct pv_fine_state {
    // best may lie below alpha, as the scores are fail-soft. best_move stays 0 until a move raises
    // alpha; standing pat alone leaves it 0.
    int32_t alpha, beta, best;
    uint32_t best_move;
};

// A searched move's score; true when it reached beta (the lower bound is then written).
// store_on_raise writes a lower bound at every raise of alpha, not only at beta.
inline bool pv_fine_take(search_worker& w, pv_fine_state& s, uint32_t move, int32_t v, bool store_on_raise) {
    // The table writes below use the key of the current record, so the move must have been taken
    // back before this call. With alpha 20, beta 50 and best 5, a score of 12 lifts only best, 30
    // also sets alpha and best_move, and 60 is stored and ends the node.
    if (v == probe_miss || v <= s.best) return false;
    s.best = v;
    if (v <= s.alpha) return false;
    // The v < beta test keeps a score that reaches beta from being written twice, as the store
    // further down handles it.
    if (store_on_raise && v < s.beta) store_lower_fine(w.table, ply(w), w.board.current->key, move, v);
    s.alpha = v;
    s.best_move = move;
    if (v < s.beta) return false;
    store_lower_fine(w.table, ply(w), w.board.current->key, move, v);
    return true;
}

// A move that raised alpha makes the result exact; otherwise it is an upper bound.
inline int32_t pv_fine_end(search_worker& w, const pv_fine_state& s) {
    if (s.best_move)
        Zobrist_accurate(w.table, ply(w), w.board.current->key, s.best_move, 1, s.best);
    else
        store_upper_fine(w.table, ply(w), w.board.current->key, s.best);
    return s.best;
}

}  // namespace

// Searches a node whose side is not in check, in stages: standing pat, captures, deferred
// captures, quiet checks, then quiet moves with a promising recorded gain. All stages share one
// pv_fine_state, so each raise of alpha narrows the window for what follows, and one move list,
// which each generator overwrites.
template <Color Us>
int32_t pv_search_fine(search_worker& w, int32_t alpha, int32_t beta, int32_t depth) {
    using S = side<Us>;
    uint32_t hash_move = 0;
    if (const int32_t v = pv_fine_prologue<Us>(w, alpha, beta, hash_move, false); v != probe_miss) return v;
    const search_parameters& p = PARAMETERS;
    const dynamic_record* const here = w.board.current;
    const int32_t score = here->valuation_score;

    const int32_t standing = score + p.fine_stand_pat;
    // No move is forced on the side here, so a static score that reaches beta ends the node before
    // any move is generated.
    if (standing >= beta) return standing;
    pv_fine_state s{alpha, beta, standing, 0};
    bitboard targets = S::theirs(w.board.position);
    if (standing > alpha) {
        s.alpha = standing;
    } else if (standing < alpha - p.fine_no_pawns) {
        // Far below alpha, pawn captures are left out, and best starts from the pawn bonus instead
        // of the stand-pat margin. The minor and rook tests are nested in this branch, so they run
        // only once pawns are excluded; queens stay targets.
        s.best = score + p.fine_pawn_bonus;
        targets &= ~S::their(w.board.position, white_pawn);
        if (standing < alpha - p.fine_no_minors) targets &= ~S::their_minors(w.board.position);
        if (standing < alpha - p.fine_no_rooks) targets &= ~S::their(w.board.position, white_rook);
    }

    move_entry list[picker_room];
    capture_moves<Us>(w.board, list, targets);
    mark_hash_move(list, hash_move, 0xFFFF0000u);
    // Captures the exchange test condemns wait; their words gather at the front of the list, behind the cursor.
    int deferred = 0;
    for (int i = 0; move_entry word = take_largest(list, i); ++i) {
        const uint32_t move = word & move_code_mask;
        // The exchange test comes last, so it runs only for captures that are neither marked safe
        // nor the hash move.
        if (!(word & capture_safe) && move != hash_move && !see<Us>(w.board, word)) {
            // deferred never exceeds i, so the write lands on a slot already consumed. If entries
            // 0 and 2 are condemned, the second goes to slot 1.
            list[deferred++] = move;
            continue;
        }
        if (pv_fine_take(w, s, move, pv_fine_child<Us>(w, move, s.alpha, s.beta, depth - 1), false)) return s.best;
    }
    // The deferred captures are tried only at positive depth; from depth 1 the replies run at 0
    // and drop theirs. This has to happen before check_quiet overwrites the list.
    if (depth > 0)
        for (int i = 0; i < deferred; ++i)
            if (pv_fine_take(w, s, list[i], pv_fine_child<Us>(w, list[i], s.alpha, s.beta, depth - 1), false))
                return s.best;

    // The margin grows with depth: 12 << 5 = 384 at depth 0, 768 at depth 1, and no further growth
    // past depth 8. It is measured from the current alpha, so captures that raised it make quiet
    // checks harder to justify.
    if (depth >= p.pv_fine_check_depth && score >= s.alpha - (12 << (std::min(depth, 8) + 5)) - p.fine_check_slack) {
        check_quiet<Us>(w.board, list, targets);
        for (int i = 0; list[i]; ++i) {
            const uint32_t move = list[i] & move_code_mask;
            if (pv_fine_take(w, s, move, pv_fine_child<Us>(w, move, s.alpha, s.beta, depth - 1), false)) return s.best;
        }
    }

    // The generator is given s.alpha - score, the amount a quiet move must add to the static score
    // to reach alpha.
    if (depth >= 0 && s.alpha <= score + p.pv_fine_gain_window) {
        gain<Us>(w.board, w.eval.gains, list, s.alpha - score);
        for (int i = 0; list[i]; ++i) {
            const uint32_t move = list[i] & move_code_mask;
            make_evaluated<Us>(w, move, valuation_lowest, valuation_highest);
            // The move is made here, not in pv_fine_child, so that its evaluation can reject it
            // before any search. The new score is the opponent's view: with alpha 40, a score of
            // -25 means 25 and is dropped, while -40 just passes. Checking moves are skipped, as
            // the call below is for a side not in check.
            if (-w.board.current->valuation_score < s.alpha || S::illegal(w.board.current) ||
                S::checks(w.board.current)) {
                take_back<Us>(w, move);
                continue;
            }
            // The reply gets depth 0 rather than depth - 1, so this stage stays open to it; a
            // capture searched from depth 0 passes on -1, which closes it.
            const int32_t v = -pv_search_fine<S::them>(w, -s.beta, -s.alpha, 0);
            take_back<Us>(w, move);
            if (pv_fine_take(w, s, move, v, true)) return s.best;
        }
    }
    return pv_fine_end(w, s);
}

// There is no standing pat in check. evasion_targets receives s.best and supplies the starting
// score, which is also the result when no evasion is legal. Every generated evasion is searched,
// without an exchange test, and all share one child depth.
template <Color Us>
int32_t pv_search_fine_check(search_worker& w, int32_t alpha, int32_t beta, int32_t depth) {
    uint32_t hash_move = 0;
    if (const int32_t v = pv_fine_prologue<Us>(w, alpha, beta, hash_move, true); v != probe_miss) return v;
    pv_fine_state s{alpha, beta, 0, 0};
    const bitboard targets = evasion_targets<Us>(w, alpha, s.best);
    move_entry list[picker_room];
    evasion_moves<Us>(w.board, list, targets);
    const int32_t child_depth = evasion_child_depth(list, depth);
    mark_hash_move(list, hash_move, 0xFFF00000u);
    for (int i = 0; move_entry word = take_largest(list, i); ++i) {
        const uint32_t move = word & move_code_mask;
        if (pv_fine_take(w, s, move, pv_fine_child<Us>(w, move, s.alpha, s.beta, child_depth), true)) return s.best;
    }
    return pv_fine_end(w, s);
}

// The header declares these instantiations extern, so the definitions must be emitted here for
// callers elsewhere to link.
template int32_t pv_search_fine<White>(search_worker&, int32_t, int32_t, int32_t);
template int32_t pv_search_fine<Black>(search_worker&, int32_t, int32_t, int32_t);
template int32_t pv_search_fine_check<White>(search_worker&, int32_t, int32_t, int32_t);
template int32_t pv_search_fine_check<Black>(search_worker&, int32_t, int32_t, int32_t);

}  // namespace velkoro
