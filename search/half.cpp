// Low-depth search: razor, static cut-off, the cheap null move and move lists cut down by the static margin.
#include "search/node_support.h"

namespace velkoro {

using namespace node_detail;

// Null-window search for a side that is not in check: a result below beta is an upper bound, one
// at or above beta a lower bound. The current record must already hold its valuation_score. Cheap
// exits come first, then a picker stage chosen by how far beta lies above that score, then a loop
// that prunes both before and after a move is made.
template <Color Us>
int search_half(search_worker& w, int beta, int depth) {
    using S = side<Us>;
    constexpr Color Them = S::them;
    if (beta < -score_bound) return -score_bound;
    if (beta > score_bound) return score_bound;
    const search_parameters& p = PARAMETERS;
    dynamic_record* const here = w.board.current;
    (here + 1)->move = 0;
    const int score = here->valuation_score;
    // Razor before the draw tests: hopeless positions are not worth even the repetition scan.
    if (beta > score + p.half_razor) return unless_stalemate<Us>(w, beta - 1);
    if (node_drawn<Us>(w.board, false)) return score_draw;
    if (ply(w) >= ply_maximum) return score;
    // Must precede the children: a node two plies deeper compares its own score with this one.
    ply_evaluated(w, score);

    uint32_t hash_move = 0;
    uint32_t cut_move = 0;
    const int32_t stored = zobrist_probe<false>(w.table, ply(w), here->key, hash_move, [&](const zobrist_entry& e) {
        if (e.depth_lower >= depth && e.value_lower >= beta) {
            cut_move = e.move;
            return static_cast<int32_t>(e.value_lower);
        }
        if (e.depth_upper >= depth && e.value_upper < beta) return static_cast<int32_t>(e.value_upper);
        return probe_miss;
    });
    if (stored != probe_miss) {
        // Only a lower-bound hit names a move; after an upper-bound hit the next record keeps the
        // 0 written at entry.
        if (stored >= beta) (here + 1)->move = static_cast<uint16_t>(cut_move);
        return stored;
    }
    if (const int v = tablebase_cut(w, beta, depth); v != probe_miss) return v;

    if (beta <= score - p.half_static_scale * depth - p.half_static_base) return unless_stalemate<Us>(w, score);
    // Starts below beta, so skipped moves leave a fail-low: with beta 30, a score of 50 gives 29
    // and a score of 10 gives 10.
    int best = std::min(score, beta - 1);

    // The cheap null move: the reply goes straight to the quiescence search.
    if (score >= beta && null_allowed<Us>(w)) {
        make_null(w);
        // The window (beta-1, beta) seen from the other side: for beta 30 the reply is searched
        // with -29, and only a reply value of -30 or less gives v >= 30.
        const int v = -search_fine<Them>(w, 1 - beta, 0);
        cancel_null(w);
        if (v >= beta) {
            // Passing is no legal move, so its success proves nothing in a stalemate; this draw is
            // returned without being stored.
            if (!any_legal_move<Us>(w.board, false)) return score_draw;
            store_lower(w.table, ply(w), here->key, depth, hash_move, v);
            return v;
        }
    }

    next_record r;
    picker_start<Us>(w, r, hash_move);
    if (beta > score + p.half_reduced_scale * depth + p.half_reduced_base) {
        r.stage = picker_reduced;
        // Each wider gap takes another kind of victim off the targets and raises best by a bonus
        // for the captures left out. The steps are nested, so rooks go only after minors and
        // pawns. The pawn bonus alone requires that a pawn is attacked.
        if (beta >= score + p.half_no_pawns_scale * depth + p.half_no_pawns_base) {
            r.targets &= ~S::their(w.board.position, white_pawn);
            if (S::attack(here) & S::their(w.board.position, white_pawn)) best += p.half_pawn_bonus;
            if (depth <= p.half_minor_depth && beta >= score + p.half_no_pawns_scale * depth + p.half_no_minors_base) {
                r.targets &= ~S::their_minors(w.board.position);
                best += p.half_minor_bonus;
                if (beta >= score + p.half_no_pawns_scale * depth + p.half_no_rooks_base) {
                    r.targets &= ~S::their(w.board.position, white_rook);
                    best += p.half_rook_bonus;
                }
            }
        }
    } else if (depth <= p.half_gain_depth && beta > score + p.half_gain_scale * depth) {
        r.stage = picker_low_depth;
        // The shortfall plus a margin: if beta is 60 above score, scale times depth is 20 and the
        // slack 5, the threshold is 85.
        r.gain_threshold = beta + p.half_gain_scale * depth - score + p.half_gain_slack;
    } else {
        r.stage = picker_full;
    }

    const bool has_pieces = S::has_pieces(w.board.position);
    const int futility_slack = p.half_futility_base + futility_worse(w);
    // Counts skipped moves as well as searched ones, but not illegal moves or repeated checks. The
    // depth-based tests below use it as the move's rank.
    int n = 0;
    bool legal_seen = false;  // a move was made that did not leave the king attacked
    moves_tried tried;
    while (const move_entry word = pick<Us>(w, r)) {
        const uint32_t m = word & move_code_mask;
        const int from = move_from(m), to = move_to(m);
        const int piece = w.board.position.board[from];
        const bool on_xray = (S::xray(here) >> from) & 1;
        if (undo_test(w, m, beta)) {
            best = std::max(best, 0);
            ++n;
            continue;
        }
        if (r.stage == picker_quiet && quiet_pruned(w, depth, n, beta, piece, m)) {
            ++n;
            continue;
        }
        // At depth 4 the first four counted moves escape this test. After that the bar rises with
        // n, so later moves need a larger recorded gain.
        if (n >= depth && r.stage == picker_quiet && plain_move(word) && !on_xray && has_pieces &&
            score + p.half_futility_scale * depth + w.eval.gains.slot(piece, m) <
                beta + p.half_futility_count * n + futility_slack) {
            ++n;
            continue;
        }
        const bool capture = w.board.position.board[to] != empty_square;
        // The exchange test comes last because it runs only if no cheaper condition holds. En
        // passant is named separately since its target square is empty, which makes capture false.
        const bool searched = (capture && (depth > p.half_see_depth || (word & capture_safe))) || on_xray ||
                              from == S::king_square(w.board.position) || move_special_of(m) == special_en_passant ||
                              m == hash_move || see<Us>(w.board, word);
        if (!searched) {
            ++n;
            continue;
        }
        make_evaluated<Us>(w, m, beta - p.half_lazy, beta + p.half_lazy);
        // Legality is known only once the move is on the board, so every exit from here on must
        // take it back first.
        if (S::illegal(w.board.current)) {
            take_back<Us>(w, m);
            continue;
        }
        legal_seen = true;
        // Checking gain moves were already tried among the quiet checks.
        if (r.stage == picker_gain_moves && S::checks(w.board.current)) {
            take_back<Us>(w, m);
            continue;
        }
        int v;
        if (S::checks(w.board.current)) {
            v = -search_half_check<Them>(w, 1 - beta, check_reply_depth(depth, 0));
        } else if (n >= depth && p.half_after_scale * depth - w.board.current->valuation_score < beta + n) {
            // The child's score is the opponent's, hence the minus sign. With depth 4, n 4, beta
            // 30 and a scale of 10, a move is dropped when our score after it is below -6.
            take_back<Us>(w, m);
            ++n;
            continue;
        } else {
            v = depth <= p.half_fine_depth ? -search_fine<Them>(w, 1 - beta, 0)
                                           : -search_half<Them>(w, 1 - beta, depth - 2);
        }
        // Read before the take-back, while current is still the child's record holding the
        // captured man.
        const bool quiet = quiet_move(m, w.board.current->captured);
        take_back<Us>(w, m);
        ++n;
        if (v >= beta) {
            // The histories look up the mover on its from square, so the move must be back. It is
            // not yet in tried, so it is not punished along with the earlier moves.
            histories_at_cut(w, m, quiet, tried, depth);
            store_lower(w.table, ply(w), here->key, depth, m, v);
            return v;
        }
        best = std::max(best, v);
        // A quiet move is blamed only if the static score was above beta less the margin; failing
        // from further below says little about it.
        if (quiet && beta - p.history_bad_margin < score) quiet_fail_update(w, m, depth);
        tried.add(m, quiet);
    }
    // No move made: a stalemate, or only moves that were pruned or not listed.
    if (!legal_seen && !any_legal_move<Us>(w.board, false)) return score_draw;
    store_upper(w.table, ply(w), here->key, depth, best);
    return best;
}

// The counterpart for a side in check: no static pruning, just the draw tests, the table, the
// tablebases and a loop over the evasions.
template <Color Us>
int search_half_check(search_worker& w, int beta, int depth) {
    using S = side<Us>;
    constexpr Color Them = S::them;
    if (node_drawn<Us>(w.board, true)) return score_draw;
    if (beta < -score_bound) return -score_bound;
    if (beta > score_bound) return score_bound;
    dynamic_record* const here = w.board.current;
    if (ply(w) >= ply_maximum) return here->valuation_score;
    ply_evaluated(w, no_score);

    uint32_t hash_move = 0;
    const int32_t stored = zobrist_probe<false>(w.table, ply(w), here->key, hash_move, [&](const zobrist_entry& e) {
        // A depth of 0 is refused explicitly, since it would otherwise satisfy a request at depth
        // 0 or less. The stores below raise their depth to at least 1 so that this test accepts
        // them.
        if (e.depth_lower && e.depth_lower >= depth && e.value_lower >= beta)
            return static_cast<int32_t>(e.value_lower);
        if (e.depth_upper && e.depth_upper >= depth && e.value_upper < beta) return static_cast<int32_t>(e.value_upper);
        return probe_miss;
    });
    if (stored != probe_miss) return stored;
    if (const int v = tablebase_cut(w, beta, depth); v != probe_miss) return v;
    // An entry's move may not fit this position, so it is checked before it can lead the list.
    if (hash_move && !ensure_move<Us>(w.board, hash_move)) hash_move = 0;

    int pruned = 0;
    move_entry list[move_list_any_size + 2];
    const int count = evasion_order<Us>(w, list, hash_move, 0xFFFE);
    // Evasions to empty squares that lose material in the exchange are not worth the search, unless mated.
    const auto prune = [&](move_entry word, uint32_t m) {
        // If beta itself is in the mated zone every evasion is searched, because skipping one
        // could hide the only escape.
        if (!(word & move_flag) || beta <= -score_mate_zone || m == hash_move || see<Us>(w.board, word)) return false;
        ++pruned;
        return true;
    };
    const auto score_child = [&](uint32_t, bool checks, int) {
        const int p = evasion_extended(w) ? 1 : 0;
        if (checks) return -search_half_check<Them>(w, 1 - beta, check_reply_depth(depth, 0) + p);
        // Without the extension depth 3 gives 1 and drops to search_fine; with it, 2 stays in
        // search_half.
        const int d = depth - 2 + p;
        return d <= 1 ? -search_fine<Them>(w, 1 - beta, 0) : -search_half<Them>(w, 1 - beta, d);
    };
    const evasion_outcome o =
        evasion_loop<Us>(w, list, count, beta, PARAMETERS.half_lazy, mated_score(w), 0, prune, score_child);
    if (o.cut_move) {
        store_lower(w.table, ply(w), here->key, std::max(depth, 1), o.cut_move, o.value);
        return o.value;
    }
    // Pruned evasions might have escaped: never call that a mate.
    const int best = pruned > 0 && o.value < -score_mate_zone ? beta - 1 : o.value;
    store_upper(w.table, ply(w), here->key, std::max(depth, 1), best);
    return best;
}

// The templates are defined in this source file, so other files can link only to the instances
// listed here.
template int search_half<White>(search_worker&, int, int);
template int search_half<Black>(search_worker&, int, int);
template int search_half_check<White>(search_worker&, int, int);
template int search_half_check<Black>(search_worker&, int, int);

}  // namespace velkoro
