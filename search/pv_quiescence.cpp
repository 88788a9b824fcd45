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
inline int32_t pv_fine_prologue(int32_t alpha, int32_t beta, uint32_t& hash_move) {
    if (draw_tests()) return score_draw;
    if (beta < -score_mate) return -score_mate;
    if (alpha > score_mate) return score_mate;
    if (ply() >= ply_maximum) return DYNAMIC->valuation_score;
    return zobrist_probe<false>(DYNAMIC->key, hash_move, [alpha, beta](const zobrist_entry& e) {
        if (e.flags & flag_exact) return static_cast<int32_t>(e.value_upper);
        if (e.depth_lower && e.value_lower >= beta) return static_cast<int32_t>(e.value_lower);
        if (e.depth_upper && e.value_upper <= alpha) return static_cast<int32_t>(e.value_upper);
        return probe_miss;
    });
}

// Makes a move, evaluates it fully and searches the reply with the open window; probe_miss if illegal.
template <Color Us>
inline int32_t pv_fine_child(uint32_t move, int32_t alpha, int32_t beta, int32_t child_depth) {
    using S = side<Us>;
    make_evaluated<Us>(move, valuation_lowest, valuation_highest);
    if (S::illegal(DYNAMIC)) {
        take_back<Us>(move);
        return probe_miss;
    }
    const int32_t v = S::checks(DYNAMIC) ? -pv_search_fine_check<S::them>(-beta, -alpha, child_depth)
                                         : -pv_search_fine<S::them>(-beta, -alpha, child_depth);
    take_back<Us>(move);
    return v;
}

// The node's running result: best score, window and best move.
struct pv_fine_state {
    int32_t alpha, beta, best;
    uint32_t best_move;
};

// A searched move's score; true when it reached beta (the lower bound is then written).
// store_on_raise writes a lower bound at every raise of alpha, not only at beta.
inline bool pv_fine_take(pv_fine_state& s, uint32_t move, int32_t v, bool store_on_raise) {
    if (v == probe_miss || v <= s.best) return false;
    s.best = v;
    if (v <= s.alpha) return false;
    if (store_on_raise && v < s.beta) store_lower_fine(move, v);
    s.alpha = v;
    s.best_move = move;
    if (v < s.beta) return false;
    store_lower_fine(move, v);
    return true;
}

// A move that raised alpha makes the result exact; otherwise it is an upper bound.
inline int32_t pv_fine_end(const pv_fine_state& s) {
    if (s.best_move)
        Zobrist_accurate(s.best_move, 1, s.best);
    else
        store_upper_fine(s.best);
    return s.best;
}

}  // namespace

template <Color Us>
int32_t pv_search_fine(int32_t alpha, int32_t beta, int32_t depth) {
    using S = side<Us>;
    uint32_t hash_move = 0;
    if (const int32_t v = pv_fine_prologue(alpha, beta, hash_move); v != probe_miss) return v;
    const search_parameters& p = PARAMETERS;
    const dynamic_record* const here = DYNAMIC;
    const int32_t score = here->valuation_score;

    const int32_t standing = score + p.fine_stand_pat;
    if (standing >= beta) return standing;
    pv_fine_state s{alpha, beta, standing, 0};
    bitboard targets = S::theirs();
    if (standing > alpha) {
        s.alpha = standing;
    } else if (standing < alpha - p.fine_no_pawns) {
        s.best = score + p.fine_pawn_bonus;
        targets &= ~S::their(white_pawn);
        if (standing < alpha - p.fine_no_minors) targets &= ~S::their_minors();
        if (standing < alpha - p.fine_no_rooks) targets &= ~S::their(white_rook);
    }

    move_entry list[picker_room];
    capture_moves<Us>(list, targets);
    mark_hash_move(list, hash_move, 0xFFFF0000u);
    // Captures the exchange test condemns wait; their words gather at the front of the list, behind the cursor.
    int deferred = 0;
    for (int i = 0; move_entry word = take_largest(list, i); ++i) {
        const uint32_t move = word & move_code_mask;
        if (!(word & capture_safe) && move != hash_move && !see<Us>(word)) {
            list[deferred++] = move;
            continue;
        }
        if (pv_fine_take(s, move, pv_fine_child<Us>(move, s.alpha, s.beta, depth - 1), false)) return s.best;
    }
    if (depth > 0)
        for (int i = 0; i < deferred; ++i)
            if (pv_fine_take(s, list[i], pv_fine_child<Us>(list[i], s.alpha, s.beta, depth - 1), false)) return s.best;

    if (depth >= p.pv_fine_check_depth && score >= s.alpha - (12 << (std::min(depth, 8) + 5)) - p.fine_check_slack) {
        check_quiet<Us>(list, targets);
        for (int i = 0; list[i]; ++i) {
            const uint32_t move = list[i] & move_code_mask;
            if (pv_fine_take(s, move, pv_fine_child<Us>(move, s.alpha, s.beta, depth - 1), false)) return s.best;
        }
    }

    if (depth >= 0 && s.alpha <= score + p.pv_fine_gain_window) {
        gain<Us>(list, s.alpha - score);
        for (int i = 0; list[i]; ++i) {
            const uint32_t move = list[i] & move_code_mask;
            make_evaluated<Us>(move, valuation_lowest, valuation_highest);
            if (-DYNAMIC->valuation_score < s.alpha || S::illegal(DYNAMIC) || S::checks(DYNAMIC)) {
                take_back<Us>(move);
                continue;
            }
            const int32_t v = -pv_search_fine<S::them>(-s.beta, -s.alpha, 0);
            take_back<Us>(move);
            if (pv_fine_take(s, move, v, true)) return s.best;
        }
    }
    return pv_fine_end(s);
}

template <Color Us>
int32_t pv_search_fine_check(int32_t alpha, int32_t beta, int32_t depth) {
    uint32_t hash_move = 0;
    if (const int32_t v = pv_fine_prologue(alpha, beta, hash_move); v != probe_miss) return v;
    pv_fine_state s{alpha, beta, 0, 0};
    const bitboard targets = evasion_targets<Us>(alpha, s.best);
    move_entry list[picker_room];
    evasion_moves<Us>(list, targets);
    const int32_t child_depth = evasion_child_depth(list, depth);
    mark_hash_move(list, hash_move, 0xFFF00000u);
    for (int i = 0; move_entry word = take_largest(list, i); ++i) {
        const uint32_t move = word & move_code_mask;
        if (pv_fine_take(s, move, pv_fine_child<Us>(move, s.alpha, s.beta, child_depth), true)) return s.best;
    }
    return pv_fine_end(s);
}

template int32_t pv_search_fine<White>(int32_t, int32_t, int32_t);
template int32_t pv_search_fine<Black>(int32_t, int32_t, int32_t);
template int32_t pv_search_fine_check<White>(int32_t, int32_t, int32_t);
template int32_t pv_search_fine_check<Black>(int32_t, int32_t, int32_t);

}  // namespace velkoro
