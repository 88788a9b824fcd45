// Cut nodes: null move, internal iterative deepening, singular extension of the hash move, late-move reductions.
#include "search/node_support.h"

namespace velkoro {

using namespace node_detail;

namespace {

// Extra half-plies for a singular hash move: each of the two lowered bounds it alone reaches adds one, or two
// while the node is shallow in plies against its depth. Out of check, when another move holds beta itself in
// the exclusion search, the hash move may lose `singular_negative` half-plies instead (not with a mate bound).
template <Color Us, bool InCheck>
int singular_extension(search_worker& w, int beta, int depth, uint32_t hash_move) {
    const search_parameters& p = PARAMETERS;
    const int here_ply = ply(w);
    // Half the depth comes off, up to the cap: with a cap of 12 or more, depth 20 is tried at 10.
    const int reduced = depth - std::min(depth / 2, p.singular_reduction_cap);
    const auto excluded = [&](int bound) { return excluded_below<Us>(w, bound, reduced, hash_move, InCheck); };
    if (!InCheck && p.singular_negative && beta < score_mate_zone && beta > -score_mate_zone) {
        // One search without the hash move sorts three cases. With beta 50 and depth 20 the bound
        // is 30: a value of 55 means another move reaches beta too, so the hash move loses depth;
        // 35 means no extension; 25 leaves the hash move singular and goes on to the second bound,
        // 10.
        const int v = exclude<Us>(w, beta - depth, reduced, hash_move);
        if (v >= beta) return -p.singular_negative;
        if (v >= beta - depth) return 0;
    } else if (!excluded(beta - depth)) {
        return 0;
    }
    // Nearer the root the same depth passes the test more easily, because the threshold grows with
    // the ply. Both steps together give at most 4 half-plies.
    int ext = depth >= p.singular_double_plies * here_ply ? 2 : 1;
    if (excluded(beta - 2 * depth)) ext += depth >= p.singular_more_plies * here_ply ? 2 : 1;
    return ext;
}

// ProbCut: a capture that keeps the exchange and holds beta plus a margin, first in the quiescence search and
// then in a search this much shallower, is taken for the cut. Not near mate bounds, where the margin means nothing.
template <Color Us>
int probcut(search_worker& w, int beta, int depth, uint32_t hash_move) {
    using S = side<Us>;
    constexpr Color Them = S::them;
    const search_parameters& p = PARAMETERS;
    const int bound = beta + p.probcut_margin;
    // Both ends are checked because the margin could lift an ordinary beta into the mate zone.
    if (!p.probcut_depth || depth < p.probcut_depth || beta <= -score_mate_zone || bound >= score_mate_zone)
        return probe_miss;
    next_record r;
    picker_start<Us>(w, r, hash_move);
    r.stage = picker_full;
    // The full program hands out the table move, then the captures that keep the exchange; the killers come next.
    constexpr int32_t past_captures = 3;
    while (const move_entry word = pick<Us>(w, r)) {
        if (r.stage >= past_captures) break;
        const uint32_t m = word & move_code_mask;
        // The hash move arrives without an exchange test, so it gets one here; a quiet one, like
        // any move to an empty square, en passant included, is passed over.
        if (w.board.position.board[move_to(m)] == empty_square || (m == hash_move && !see<Us>(w.board, word))) continue;
        make_evaluated<Us>(w, m, bound - p.node_lazy, bound + p.node_lazy);
        // Legality is known only once the move is made, so an illegal one is taken back and costs
        // no search.
        if (S::illegal(w.board.current)) {
            take_back<Us>(w, m);
            continue;
        }
        const bool checks = S::checks(w.board.current);
        // A checking capture skips the quiescence test: v starts at the bound, which sends it
        // straight to the reduced search below. Other captures pay for that search only if the
        // cheap one holds.
        int v = checks ? bound : -search_fine<Them>(w, 1 - bound, 0);
        if (v >= bound) v = -null_window<Them, node_kind::all>(w, 1 - bound, depth - p.probcut_reduction, checks);
        take_back<Us>(w, m);
        if (v >= bound) return v;
    }
    return probe_miss;
}

}  // namespace

// Answers whether the side to move can reach beta, using a window one point wide. The cheap proofs
// come first (table, tablebases, static score, null move, ProbCut), then a hash move is sought and
// the moves are searched in order. Children are expected to fail low and get 1 - beta. A value of
// beta or more is a cut; otherwise beta - 1 is returned.
template <Color Us>
int node_cut(search_worker& w, int beta, int depth) {
    using S = side<Us>;
    constexpr Color Them = S::them;
    if (const int v = node_entry_evaluated<Us>(w, beta); v != probe_miss) return v;
    const search_parameters& p = PARAMETERS;
    dynamic_record* const here = w.board.current;
    dynamic_record* const child = here + 1;
    const int score = here->valuation_score;

    uint32_t hash_move = 0;
    const bool may_null = null_allowed<Us>(w);
    const int32_t stored = zobrist_probe<true>(w.table, ply(w), here->key, hash_move, [&](const zobrist_entry& e) {
        // An entry without a move may rest on a null-move cut, as stored below, so it counts only
        // where this side may pass itself.
        if (e.depth_lower >= depth && e.value_lower >= beta && !(e.flags & flag_all) && (may_null || e.move))
            return static_cast<int32_t>(e.value_lower);
        if (e.depth_upper >= depth && e.value_upper < beta) return static_cast<int32_t>(e.value_upper);
        return probe_miss;
    });
    child->move = static_cast<uint16_t>(hash_move);
    if (stored != probe_miss) return stored;
    if (const int v = tablebase_cut(w, beta, depth); v != probe_miss) return v;

    if (const int v = static_cut<Us>(w, beta, depth, score); v != probe_miss) return v;
    if (score >= beta && may_null)
        if (const int v = null_move_test<Us, true>(w, beta, depth); v != probe_miss) {
            // A pass can hold beta even in a stalemate, where the true score is a draw, so a legal
            // move must exist before the cut is believed.
            if (!any_legal_move<Us>(w.board, false)) return score_draw;
            if (!hash_move) store_lower(w.table, ply(w), here->key, depth, 0, v);
            return v;
        }

    if (const int v = probcut<Us>(w, beta, depth, hash_move); v != probe_miss) return v;

    // Without a hash move there are two remedies: if iir_depth lowers the depth, the node simply
    // goes on shallower; if it does not, a shallower search of this same node looks for a move.
    // Below cut_iid_depth neither happens.
    const int reduced = hash_move ? depth : iir_depth(depth, beta - 1, beta);
    if (reduced < depth && depth >= p.cut_iid_depth) {
        depth = reduced;
    } else if (!hash_move && depth >= p.cut_iid_depth) {
        if (!any_legal_move<Us>(w.board, false)) return score_draw;
        const int d = depth - p.cut_iid_reduction;
        const int v = depth < p.cut_iid_half_below ? search_half<Us>(w, beta, d) : node_cut<Us>(w, beta, d);
        // The inner search works on the same records, so the move that gave its cut is read from
        // the child's record.
        if (v >= beta) hash_move = child->move;
    }

    int ext = 0;
    if (depth >= p.singular_depth && hash_move && ensure_move<Us>(w.board, hash_move))
        ext = singular_extension<Us, false>(w, beta, depth, hash_move);

    next_record r;
    picker_start<Us>(w, r, hash_move);
    int n = picker_by_margin<Us>(w, r, beta, score, depth, p.cut_reduced_slack);

    // A recapture on the square of the opponent's last capture; after a null move there is none (the record
    // keeps the capture of the move before it, and the move 0 would name a1).
    const int recapture_square = here->captured && here->move ? move_to(here->move) : -1;
    const int futility_slack = p.cut_futility_base + futility_worse(w);
    const bool hash_capture = capture_move(w, hash_move);
    bool legal_seen = false;  // a move was made that did not leave the king attacked
    moves_tried tried;
    while (const move_entry word = pick<Us>(w, r)) {
        const uint32_t m = word & move_code_mask;
        const int from = move_from(m), to = move_to(m);
        const int piece = w.board.position.board[from];
        const bool is_hash = m == hash_move;
        // The extension was earned by the hash move alone and must not pass to the moves after it.
        if (!is_hash) ext = 0;
        if (undo_test(w, m, beta)) {
            // Skipped moves still count in n, so the moves after them meet stricter pruning and
            // larger reductions; illegal moves do not count.
            ++n;
            continue;
        }
        if (r.stage == picker_quiet && quiet_pruned(w, depth, n, beta, piece, m)) {
            ++n;
            continue;
        }
        if (exchange_pruned<Us>(w, depth, n, beta, m, is_hash)) {
            ++n;
            continue;
        }
        // Futility before the move is made: the static score, a margin doubling with each half-ply
        // of depth and the move's usual gain must together come near beta. The 2 * n term raises
        // the bar for later moves.
        if (n > p.cut_futility_count && r.stage == picker_quiet && plain_move(word) && !((S::xray(here) >> from) & 1) &&
            depth < p.prune_depth_limit &&
            score + power2(depth - p.cut_futility_shift) + w.eval.gains.slot(piece, m) <
                beta + 2 * n + futility_slack) {
            ++n;
            continue;
        }
        const int history = p.reduction_history && r.stage == picker_quiet ? quiet_history(w, piece, m) : 0;
        make_evaluated<Us>(w, m, beta - p.node_lazy, beta + p.node_lazy);
        if (S::illegal(w.board.current)) {
            take_back<Us>(w, m);
            continue;
        }
        legal_seen = true;
        int e =
            S::passed_push(w.board.position, piece, to, is_hash ? p.passed_push_rank_hash : p.passed_push_rank) ? 1 : 0;
        if (is_hash && to == recapture_square) ++e;
        // Extensions do not add up: the larger one wins, and a negative one applies only when
        // nothing else extends. With ext -1, e 0 gives -1 but e 1 gives 1.
        e = ext < 0 && e == 0 ? ext : std::max(e, ext);
        int v;
        if (S::checks(w.board.current)) {
            const int d = check_reply_depth(depth, e);
            v = d >= depth_half_maximum ? -node_total_check<Them>(w, 1 - beta, d)
                                        : -null_window<Them, node_kind::all>(w, 1 - beta, d, true);
        } else if (n > p.cut_after_count && depth < p.prune_depth_limit && w.board.current->captured == 0 &&
                   power2(depth - p.cut_after_shift) - w.board.current->valuation_score <
                       beta + n - p.cut_after_slack) {
            take_back<Us>(w, m);
            ++n;
            continue;
        } else if (r.stage != picker_quiet || e > 0) {
            v = -null_window<Them, node_kind::all>(w, 1 - beta, depth + e - 2);
        } else {
            // Each doubling of n plus the offset takes off another half-ply: a sum of 8 costs 3, a
            // sum of 16 costs 4.
            const int reduced =
                depth - 2 - p.cut_reduction_base - floor_log2(static_cast<unsigned>(n + p.cut_reduction_offset));
            const int d = reduced_further(w, history_reduced(reduced, depth - 2, history), hash_capture);
            v = -null_window<Them, node_kind::all>(w, 1 - beta, d);
            // A reduced search alone may not give the cut; the move must hold beta again at the
            // normal depth, unless it was not reduced at all.
            if (v >= beta && d < depth - 2) v = -null_window<Them, node_kind::all>(w, 1 - beta, depth - 2);
        }
        // Read before the move is taken back, while the current record is still the child's and
        // holds what was captured.
        const bool quiet = quiet_move(m, w.board.current->captured);
        take_back<Us>(w, m);
        ++n;
        if (v >= beta) {
            histories_at_cut(w, m, quiet, tried, depth);
            store_lower(w.table, ply(w), here->key, depth, m, v);
            return v;
        }
        // Must follow take_back, since the update finds the piece on the move's from square.
        if (quiet && beta - p.history_bad_margin < score) quiet_fail_update(w, m, depth);
        tried.add(m, quiet);
    }
    // Pruned moves were never tested for legality, so with none made the board is asked directly
    // before the node is called a fail low; no legal move out of check is stalemate.
    if (!legal_seen && !any_legal_move<Us>(w.board, false)) return score_draw;
    store_upper_cut(w.table, ply(w), here->key, depth, beta - 1);
    return beta - 1;
}

// The counterpart of node_cut for a side in check. No static cut, null move or ProbCut is tried;
// after the table and tablebases the evasions are ordered and evasion_loop runs them through
// score_child.
template <Color Us>
int node_cut_check(search_worker& w, int beta, int depth) {
    using S = side<Us>;
    constexpr Color Them = S::them;
    if (const int v = node_entry_in_check<Us>(w, beta); v != probe_miss) return v;
    dynamic_record* const here = w.board.current;
    dynamic_record* const child = here + 1;

    uint32_t hash_move = 0;
    const int32_t stored = zobrist_probe<true>(w.table, ply(w), here->key, hash_move, [&](const zobrist_entry& e) {
        if (e.depth_lower >= depth && e.value_lower >= beta && !(e.flags & flag_all))
            return static_cast<int32_t>(e.value_lower);
        if (e.depth_upper >= depth && e.value_upper < beta) return static_cast<int32_t>(e.value_upper);
        return probe_miss;
    });
    child->move = static_cast<uint16_t>(hash_move);
    if (stored != probe_miss) return stored;
    if (const int v = tablebase_cut(w, beta, depth); v != probe_miss) return v;
    // Dropped before use, since both the singular test and the ordering rely on a move that fits
    // this board.
    if (hash_move && !ensure_move<Us>(w.board, hash_move)) hash_move = 0;

    int ext = 0;
    if (depth >= PARAMETERS.singular_depth && hash_move) ext = singular_extension<Us, true>(w, beta, depth, hash_move);

    move_entry list[move_list_any_size + 2];
    const int count = evasion_order<Us>(w, list, hash_move, 0xFFFF);
    // Quiet evasions after the first are reduced, the more so the deeper the node.
    const int cut_from = PARAMETERS.cut_check_reduction_depth;
    // Grows with the logarithm of the excess depth: 1 half-ply over the threshold gives 1, 3 over
    // gives 2, 7 over gives 3.
    const int depth_cut = depth > cut_from ? floor_log2(static_cast<unsigned>(depth - cut_from + 1)) : 0;
    const auto score_child = [&](uint32_t m, bool checks, int n) {
        const int e = m == hash_move ? ext : 0;  // the hash move comes first and only once
        if (checks) return -null_window<Them, node_kind::all>(w, 1 - beta, check_reply_depth(depth, e), true);
        const bool opening = evasion_extended(w);
        // Starting at beta makes the first evasion go directly to the full search. Later ones must
        // first hold beta reduced: with n 3, depth_cut 1 and no opening the depth is depth - 6.
        int v = beta;
        if (n > 0)
            v = -null_window<Them, node_kind::all>(w, 1 - beta,
                                                   depth - 2 - std::min(n, 2) - depth_cut - (opening ? 0 : 1));
        if (v >= beta) v = -null_window<Them, node_kind::all>(w, 1 - beta, depth + e - 2 + (e == 0 && opening ? 1 : 0));
        return v;
    };
    // No stalemate test is needed here: in check without a legal move is mate, so the mated score
    // is handed in.
    const evasion_outcome o =
        evasion_loop<Us>(w, list, count, beta, PARAMETERS.node_lazy, mated_score(w), 0, no_pruning, score_child);
    // A depth of 0 or less is stored as 1. On a fail low the loop's own value is kept, not beta -
    // 1 as in node_cut.
    if (o.cut_move)
        store_lower(w.table, ply(w), here->key, std::max(depth, 1), o.cut_move, o.value);
    else
        store_upper_cut(w.table, ply(w), here->key, std::max(depth, 1), o.value);
    return o.value;
}

// The template bodies are visible only here, so both colours are instantiated for callers
// elsewhere to link against.
template int node_cut<White>(search_worker&, int, int);
template int node_cut<Black>(search_worker&, int, int);
template int node_cut_check<White>(search_worker&, int, int);
template int node_cut_check<Black>(search_worker&, int, int);

}  // namespace velkoro
