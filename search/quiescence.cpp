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
inline int32_t fine_prologue(int32_t beta, uint32_t& hash_move) {
    if (draw_tests()) return score_draw;
    if (beta < -score_bound) return -score_bound;
    if (beta > score_bound) return score_bound;
    if (ply() >= ply_maximum) return DYNAMIC->valuation_score;
    // A bound of any depth will do, but depth zero means that side is absent. For beta 30, a lower
    // bound of 30 or an upper bound of 29 ends the node.
    return zobrist_probe<false>(DYNAMIC->key, hash_move, [beta](const zobrist_entry& e) {
        if (e.depth_lower && e.value_lower >= beta) return static_cast<int32_t>(e.value_lower);
        if (e.depth_upper && e.value_upper < beta) return static_cast<int32_t>(e.value_upper);
        return probe_miss;
    });
}

// Makes a move, evaluates it in the lazy window around beta and searches the reply; probe_miss if illegal.
template <Color Us>
inline int32_t fine_child(uint32_t move, int32_t beta, int32_t child_depth) {
    using S = side<Us>;
    make_evaluated<Us>(move, beta - PARAMETERS.fine_lazy, beta + PARAMETERS.fine_lazy);
    if (S::illegal(DYNAMIC)) {
        take_back<Us>(move);
        return probe_miss;
    }
    // The window (beta - 1, beta) turns into (-beta, 1 - beta) for the opponent. With beta 30 the
    // child gets -29; its answer of -30 becomes 30 here and cuts.
    const int32_t v = S::checks(DYNAMIC) ? -search_fine_check<S::them>(1 - beta, child_depth)
                                         : -search_fine<S::them>(1 - beta, child_depth);
    take_back<Us>(move);
    return v;
}

// A searched move's score against the running best; true when it reached beta (the lower bound is then written).
inline bool fine_take(int32_t& best, uint32_t move, int32_t v, int32_t beta) {
    // probe_miss marks an illegal move and must be sorted out before it is compared as a score.
    if (v == probe_miss || v <= best) return false;
    best = v;
    if (v < beta) return false;
    store_lower_fine(move, v);
    return true;
}

}  // namespace

// Standing pat sets the floor of the score; captures and then quiet checks try to lift it to beta,
// and the first that does ends the node.
template <Color Us>
int32_t search_fine(int32_t beta, int32_t depth) {
    using S = side<Us>;
    uint32_t hash_move = 0;
    if (const int32_t v = fine_prologue(beta, hash_move); v != probe_miss) return v;
    const search_parameters& p = PARAMETERS;
    const dynamic_record* const here = DYNAMIC;

    int32_t best = here->valuation_score + p.fine_stand_pat;
    if (best >= beta) return best;
    const int32_t standing = best;
    bitboard targets = S::theirs();
    // The further standing lies below beta, the more victims are dropped: with fine_no_pawns 200
    // and beta 300, a standing of 90 skips pawns.
    if (standing < beta - p.fine_no_pawns) {
        targets &= ~S::their(white_pawn);
        // An attackable pawn is credited here instead of being captured, so the returned bound
        // allows for it. The tests below still use standing, without this credit.
        if (S::attack(here) & S::their(white_pawn)) best = here->valuation_score + p.fine_pawn_bonus;
    }
    if (standing < beta - p.fine_no_minors) targets &= ~S::their_minors();
    if (standing < beta - p.fine_no_rooks) targets &= ~S::their(white_rook);

    move_entry list[picker_room];
    capture_moves<Us>(list, targets);
    mark_hash_move(list, hash_move, 0xFFFF0000u);
    for (int i = 0; move_entry word = take_largest(list, i); ++i) {
        const uint32_t move = word & move_code_mask;
        // The exchange test is spared for captures already marked safe, the hash move and pieces
        // on an xray square.
        if (!(word & capture_safe) && move != hash_move && !on(S::xray(here), move_from(move)) && !see<Us>(word))
            continue;
        if (fine_take(best, move, fine_child<Us>(move, beta, depth - 1), beta)) return best;
    }

    // The permitted gap below beta halves with each ply: 192 plus the slack at depth 0, 96 plus
    // the slack at depth -1.
    if (depth >= p.fine_check_depth &&
        here->valuation_score >= beta - (12 << (std::min(depth, 8) + 4)) - p.fine_check_slack) {
        check_quiet<Us>(list, targets);
        for (int i = 0; list[i]; ++i) {
            const uint32_t move = list[i] & move_code_mask;
            if (fine_take(best, move, fine_child<Us>(move, beta, depth - 1), beta)) return best;
        }
    }
    store_upper_fine(best);
    return best;
}

// There is no standing pat in check: evasion_targets sets the starting best, and the evasions are
// tried from there.
template <Color Us>
int32_t search_fine_check(int32_t beta, int32_t depth) {
    uint32_t hash_move = 0;
    if (const int32_t v = fine_prologue(beta, hash_move); v != probe_miss) return v;
    const dynamic_record* const here = DYNAMIC;

    int32_t best;
    const bitboard targets = evasion_targets<Us>(beta, best);
    move_entry list[picker_room];
    evasion_moves<Us>(list, targets);
    // Worked out once from the whole list, before any move is picked, so all replies share one
    // depth.
    const int32_t child_depth = evasion_child_depth(list, depth);
    mark_hash_move(list, hash_move, 0xFFF00000u);
    const uint8_t null_flag = null_bit<Us>;
    bool pruned = false;
    for (int i = 0; move_entry word = take_largest(list, i); ++i) {
        const uint32_t move = word & move_code_mask;
        const int to = move_to(move);
        // Neither kind of pruning applies once beta is as low as -score_mate_zone, where skipping
        // a reply could hide the escape from mate.
        if ((word & move_flag) && beta > -score_mate_zone && move != hash_move && !see<Us>(word)) {
            pruned = true;
            continue;
        }
        // With beta 50 and evasion_futility 20, a valuation of 10 and a recorded gain of 25 make
        // 35, below 70, so the quiet move is skipped.
        if (POSITION.board[to] == empty_square && !(move & 0x6000) && move != hash_move &&
            (here->material_flags & null_flag) &&
            here->valuation_score + positional_gain_slot(POSITION.board[move_from(move)], move) <
                beta + PARAMETERS.evasion_futility &&
            beta > -score_mate_zone) {
            pruned = true;
            continue;
        }
        if (fine_take(best, move, fine_child<Us>(move, beta, child_depth), beta)) return best;
    }
    // A position whose moves were pruned is never reported as mate.
    if (pruned && best < -score_mate_zone) best = beta - 1;
    store_upper_fine(best);
    return best;
}

// These match the extern template declarations in the header; callers elsewhere link against them.
template int32_t search_fine<White>(int32_t, int32_t);
template int32_t search_fine<Black>(int32_t, int32_t);
template int32_t search_fine_check<White>(int32_t, int32_t);
template int32_t search_fine_check<Black>(int32_t, int32_t);

}  // namespace velkoro
