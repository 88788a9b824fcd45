// The all-node search, shared by the all nodes and the exclusion search (which leaves one move out under a key
// of its own); private to search/all.cpp and search/exclude.cpp.
#pragma once

#include "board/zobrist.h"
#include "search/node_support.h"

namespace velkoro::node_detail {

// Table key of the search without `move`: the key with both kings moved, which no real position produces.
template <Color Us>
inline uint64_t exclusion_key(search_worker& w, uint32_t move) {
    using T = colour_traits<Us>;
    // The from square picks a word of our king and the to square one of theirs, so excluded moves
    // that differ in either square use different words. Promotions on the same two squares share a
    // key.
    return w.board.current->key ^ ZOBRIST[T::king][move_from(move)] ^
           ZOBRIST[colour_traits<T::them>::king][move_to(move)];
}

// A fail-high of an all node is marked as such; the exclusion search writes a plain lower bound under its own key.
template <bool Excluding>
inline void store_fail_high(search_worker& w, uint64_t key, int depth, uint32_t move, int value) {
    // store_lower_all updates in place only a lower bound that is empty or itself marked flag_all,
    // so an all node's fail-high does not overwrite one left by store_lower.
    if constexpr (Excluding)
        store_lower(w.table, ply(w), key, depth, move, value);
    else
        store_lower_all(w.table, ply(w), key, depth, move, value);
}

// Excluding: skip `excluded`, use `key`, plain lower-bound writes, the narrower futility margin, no stalemate test.
template <Color Us, bool Excluding>
int total_search(search_worker& w, int beta, int depth, uint32_t excluded) {
    using S = side<Us>;
    constexpr Color Them = S::them;
    // Throughout these searches probe_miss means "no answer yet"; any other value is the node's
    // result and goes straight back to the caller.
    if (const int v = node_entry_evaluated<Us>(w, beta); v != probe_miss) return v;
    const search_parameters& p = PARAMETERS;
    // `here` keeps pointing at this node's record, while w.board.current is the child's record
    // between a make and its take_back.
    dynamic_record* const here = w.board.current;
    const int score = here->valuation_score;
    const uint64_t key = Excluding ? exclusion_key<Us>(w, excluded) : here->key;

    uint32_t hash_move = 0;
    const bool may_null = !Excluding && null_allowed<Us>(w);
    const int32_t stored = zobrist_probe<true>(w.table, ply(w), key, hash_move, [&](const zobrist_entry& e) {
        // A bound without a move may come from the null-move store below, so it counts only where
        // a null move would be allowed here too. The exclusion search has may_null false and
        // accepts only bounds with a move.
        if (e.depth_lower >= depth && e.value_lower >= beta && (may_null || e.move))
            return static_cast<int32_t>(e.value_lower);
        // Upper bounds marked flag_cut, as store_upper_cut writes them, do not end an all node;
        // the exclusion search takes them as well.
        if (e.depth_upper >= depth && e.value_upper < beta && (Excluding || !(e.flags & flag_cut)))
            return static_cast<int32_t>(e.value_upper);
        return probe_miss;
    });
    // Set before the table's answer is returned, so the next record holds the table move (or 0)
    // even on a cutoff.
    here[1].move = static_cast<uint16_t>(hash_move);
    if (stored != probe_miss) return stored;
    // A tablebase value covers the whole position, the excluded move included, so it cannot answer
    // for the other moves alone.
    if constexpr (!Excluding)
        if (const int v = tablebase_cut(w, beta, depth); v != probe_miss) return v;

    // No null move while a move is excluded: passing is no answer to whether the other moves reach beta.
    if (!Excluding)
        if (const int v = static_cut<Us>(w, beta, depth, score); v != probe_miss) return v;
    if (!Excluding && score >= beta && may_null)
        if (const int v = null_move_test<Us, false>(w, beta, depth); v != probe_miss) {
            // Passing can hold beta in a stalemate, where there is no move to play, so a legal
            // move must exist before the result counts.
            if (!any_legal_move<Us>(w.board, false)) return score_draw;
            // This write puts move 0 into an entry it updates, so it is left out when the table
            // already has a move worth keeping for the ordering.
            if (!hash_move) store_lower_all(w.table, ply(w), key, depth, 0, v);
            return v;
        }

    next_record r;
    picker_start<Us>(w, r, hash_move);
    // n starts at the picker's return value and grows by one for each move searched or pruned. The
    // excluded move and illegal moves do not count.
    int n = picker_by_margin<Us>(w, r, beta, score, depth, p.all_reduced_slack);

    const int futility_scale = Excluding ? p.exclude_futility_scale : p.all_futility_scale;
    const int futility_slack = (Excluding ? p.exclude_futility_base : p.all_futility_base) + futility_worse(w);
    const bool hash_capture = capture_move(w, hash_move);
    bool legal_seen = false;  // a move was made that did not leave the king attacked
    moves_tried tried;
    while (const move_entry word = pick<Us>(w, r)) {
        const uint32_t m = word & move_code_mask;
        if (Excluding && m == excluded) continue;
        const int from = move_from(m), to = move_to(m);
        const int piece = w.board.position.board[from];
        if (undo_test(w, m, beta)) {
            ++n;
            continue;
        }
        if (r.stage == picker_quiet && quiet_pruned(w, depth, n, beta, piece, m)) {
            ++n;
            continue;
        }
        if (exchange_pruned<Us>(w, depth, n, beta, m, m == hash_move)) {
            ++n;
            continue;
        }
        if (depth < p.prune_depth_limit && r.stage == picker_quiet) {
            // Pieces standing on a square of the xray set are spared both prunings below.
            const bool on_xray = (S::xray(here) >> from) & 1;
            // The bar rises by 2 with every move counted: at n = 10 the estimate must reach beta +
            // 20 + futility_slack, so late moves are dropped more readily than early ones.
            if (n > p.all_futility_count && plain_move(word) && !on_xray &&
                score + futility_scale * power2(depth - p.all_futility_shift) + w.eval.gains.slot(piece, m) <
                    beta + 2 * n + futility_slack) {
                ++n;
                continue;
            }
            // The exchange test comes last because the cheaper conditions spare most calls of it
            // when one of them already fails. King moves and moves carrying move_flag are exempt.
            if (score + power2(depth - p.all_see_shift) < beta + p.all_see_margin &&
                from != S::king_square(w.board.position) && !on_xray && !(word & move_flag) &&
                !see<Us>(w.board, word)) {
                ++n;
                continue;
            }
        }
        // Read before the move is made, while the worker still stands at this node.
        const int history = p.reduction_history && r.stage == picker_quiet ? quiet_history(w, piece, m) : 0;
        make_evaluated<Us>(w, m, beta - p.node_lazy, beta + p.node_lazy);
        // Whether the king is left attacked is known only once the move is on the board, so an
        // illegal move is made, taken back and left out of n.
        if (S::illegal(w.board.current)) {
            take_back<Us>(w, m);
            continue;
        }
        legal_seen = true;
        const int e = S::passed_push(w.board.position, piece, to, p.passed_push_rank) ? 1 : 0;
        int v;
        if (S::checks(w.board.current)) {
            // The shallowest replies at the design's extension still get the full cut-node search.
            const int d = check_reply_depth(depth, e);
            // The child is asked whether it reaches 1 - beta. With beta = 50 it must reach -49; if
            // it does, v is at most 49 and this move has failed.
            v = d >= depth_half_maximum ? -node_cut_check<Them>(w, 1 - beta, d)
                                        : -null_window<Them, node_kind::cut>(w, 1 - beta, d, true);
        } else if (n > p.all_after_count && depth < p.prune_depth_limit && w.board.current->captured == 0 &&
                   power2(depth - p.all_after_shift) - w.board.current->valuation_score <
                       beta + n - p.all_after_slack) {
            // The child's score is the opponent's, hence the minus sign in the test. The move is
            // already on the board here, so it must be taken back before the next one.
            take_back<Us>(w, m);
            ++n;
            continue;
        } else if (r.stage == picker_quiet && n >= p.all_reduction_count) {
            // Two half-plies are the normal step. With depth 20, e = 0 and n + offset = 16, full
            // is 18 and the logarithm 4, so without the table the reduced depth is 14 before the
            // history and hash-capture adjustments.
            const int full = depth + e - 2;
            const int reduction = floor_log2(static_cast<unsigned>(n + p.all_reduction_offset));
            const int reduced = p.all_reduction_table ? table_reduced(full, reduction, depth, n) : full - reduction;
            const int d = reduced_further(w, history_reduced(reduced, full, history), hash_capture);
            v = -null_window<Them, node_kind::cut>(w, 1 - beta, d);
            // A fail-high at reduced depth is only a hint and is searched again at full depth;
            // when nothing was reduced, the first result stands.
            if (v >= beta && d < full) v = -null_window<Them, node_kind::cut>(w, 1 - beta, full);
        } else {
            v = -null_window<Them, node_kind::cut>(w, 1 - beta, depth + e - 2);
        }
        // The captured piece is in the child's record, so this must be read before the take-back.
        const bool quiet = quiet_move(m, w.board.current->captured);
        take_back<Us>(w, m);
        ++n;
        if (v >= beta) {
            // `tried` holds the moves searched before this one without reaching beta; pruned moves
            // are not in it.
            histories_at_cut(w, m, quiet, tried, depth);
            store_fail_high<Excluding>(w, key, depth, m, v);
            return v;
        }
        if (quiet && beta - p.history_bad_margin < score) quiet_fail_update(w, m, depth);
        tried.add(m, quiet);
    }
    // legal_seen stays false when every move was pruned before being made, so stalemate is
    // confirmed by looking for a legal move. While a move is excluded, having no other does not
    // mean stalemate, and the result stays beta - 1.
    if (!Excluding && !legal_seen && !any_legal_move<Us>(w.board, false)) return score_draw;
    store_upper(w.table, ply(w), key, depth, beta - 1);
    return beta - 1;
}

// The same search for a side in check: no null move, static cut or move pruning, since
// evasion_loop is given no_pruning and scores its moves through score_child.
template <Color Us, bool Excluding>
int total_search_check(search_worker& w, int beta, int depth, uint32_t excluded) {
    using S = side<Us>;
    constexpr Color Them = S::them;
    if (const int v = node_entry_in_check<Us>(w, beta); v != probe_miss) return v;
    dynamic_record* const here = w.board.current;
    const uint64_t key = Excluding ? exclusion_key<Us>(w, excluded) : here->key;

    uint32_t hash_move = 0;
    const int32_t stored = zobrist_probe<true>(w.table, ply(w), key, hash_move, [&](const zobrist_entry& e) {
        if (e.depth_lower >= depth && e.value_lower >= beta) return static_cast<int32_t>(e.value_lower);
        if (e.depth_upper >= depth && e.value_upper < beta && (Excluding || !(e.flags & flag_cut)))
            return static_cast<int32_t>(e.value_upper);
        return probe_miss;
    });
    here[1].move = static_cast<uint16_t>(hash_move);
    if (stored != probe_miss) return stored;
    if constexpr (!Excluding)
        if (const int v = tablebase_cut(w, beta, depth); v != probe_miss) return v;
    // A table entry is matched by half of the key only, so its move may belong to another position
    // and is checked before it leads the list.
    if (hash_move && !ensure_move<Us>(w.board, hash_move)) hash_move = 0;

    move_entry list[move_list_any_size + 2];
    const int count = evasion_order<Us>(w, list, hash_move, 0xFFFF);
    const auto score_child = [&](uint32_t, bool checks, int n) {
        if (checks) return -null_window<Them, node_kind::cut>(w, 1 - beta, check_reply_depth(depth, 0), true);
        const int p = evasion_extended(w) ? 1 : 0;
        int v = beta;
        // v starts at beta so that the first move (n = 0) goes straight to the full search. At
        // depth 12 with p = 0, the move at n = 1 is tried at 9 and later ones at 8, and those
        // reaching beta again at 10.
        if (n > 0) v = -null_window<Them, node_kind::cut>(w, 1 - beta, depth - 2 - std::min(n, 2) + p);
        if (v >= beta) v = -null_window<Them, node_kind::cut>(w, 1 - beta, depth - 2 + p);
        return v;
    };
    const evasion_outcome o = evasion_loop<Us>(w, list, count, beta, PARAMETERS.node_lazy, mated_score(w),
                                               Excluding ? excluded : 0, no_pruning, score_child);
    // The store treats depth 0 as "no bound there", so the depth written is at least 1.
    if (o.cut_move)
        store_fail_high<Excluding>(w, key, std::max(depth, 1), o.cut_move, o.value);
    else
        store_upper(w.table, ply(w), key, std::max(depth, 1), o.value);
    return o.value;
}

}  // namespace velkoro::node_detail
