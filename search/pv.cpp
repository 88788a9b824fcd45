// Principal-variation nodes: open window, exact scores to the tables, null-window tests of the later moves.
#include "search/limits.h"
#include "search/node_support.h"

namespace velkoro {

using namespace node_detail;

namespace {

// Leaf of the open-window search: the node goes to the quiescence routines, and a side in check
// gets the variant for checks.
template <Color Us>
inline int pv_fine(search_worker& w, int alpha, int beta, int depth, bool in_check) {
    return in_check ? pv_search_fine_check<Us>(w, alpha, beta, depth) : pv_search_fine<Us>(w, alpha, beta, depth);
}

// Internal iterative deepening at depth - 8 (deep nodes only) and depth - 4 in a window widened by depth.
template <Color Us>
uint32_t iterate(search_worker& w, int alpha, int beta, int depth, bool in_check, uint32_t hash_move) {
    // With alpha 20, beta 50 and depth 12 the probes run in 8 to 62.
    const int low = alpha - depth, high = beta + depth;
    const auto probe = [&](int d) {
        // The probe searches this same position for the same side, so the move it leaves in the
        // next record is one for this node. A fail low keeps the move found before.
        const int v = node_pv<Us>(w, low, high, d, in_check);
        if (v <= low) return false;
        if (w.board.current[1].move) hash_move = w.board.current[1].move;
        return true;
    };
    const search_parameters& p = PARAMETERS;
    // With bounds of 10, 8 and 4, depth 14 probes at 6 and then 10, while depth 8 probes at 4
    // alone. A deep probe that fails low skips the nearer one.
    if (depth < p.pv_iid_deep || probe(depth - p.pv_iid_far)) probe(depth - p.pv_iid_near);
    return hash_move;
}

}  // namespace

// Returns a fail-soft score. The table, a tablebase or the lack of a legal move may settle the
// node; otherwise a hash move is sought, tested for being singular, and searched in the open
// window. Other moves must beat alpha in a null window before they get the same.
template <Color Us>
int node_pv(search_worker& w, int alpha, int beta, int depth, bool in_check) {
    using S = side<Us>;
    constexpr Color Them = S::them;
    if (beta < -score_mate) return -score_mate;
    if (alpha > score_mate) return score_mate;
    if (depth <= 1) return pv_fine<Us>(w, alpha, beta, 1, in_check);
    if (node_drawn<Us>(w.board, in_check)) return score_draw;
    const search_parameters& p = PARAMETERS;
    dynamic_record* const here = w.board.current;
    dynamic_record* const child = here + 1;
    const int score = here->valuation_score;
    child->move = 0;
    if (ply(w) >= ply_maximum) return score;
    ply_evaluated(w, in_check ? no_score : score);

    uint32_t hash_move = 0;
    int deepest = 0;
    // Entries that are too shallow or not exact still raise deepest, which later decides whether
    // the table move is good enough to skip deepening.
    const int32_t stored = zobrist_probe<true>(w.table, ply(w), here->key, hash_move, [&](zobrist_entry& e) {
        const int d = std::max(e.depth_lower, e.depth_upper);
        deepest = std::max(deepest, d);
        if (!(e.flags & flag_exact) || d < depth) return probe_miss;
        // In analysis the exact entry is searched again, but it still belongs to this search.
        if (w.limits.analysis) {
            e.age = static_cast<uint8_t>(w.table.YEARS);
            return probe_miss;
        }
        return static_cast<int32_t>(e.depth_lower > e.depth_upper ? e.value_lower : e.value_upper);
    });
    // Set before the returns below, so that a score from the table still leaves its move in the
    // record.
    child->move = static_cast<uint16_t>(hash_move);
    if (stored != probe_miss) return stored;
    if (tablebase_probe_due(w.board, depth))
        if (const int v = tablebase_node_value(w, alpha, beta, depth); v != probe_miss) return v;
    // Without a legal move the score is known at once; iterative deepening there would grow with the depth.
    if (!hash_move && !any_legal_move<Us>(w.board, in_check)) return in_check ? mated_score(w) : score_draw;

    // A node without a table move is either searched shallower or deepened, not both. One with a
    // move is deepened again only if its entries lag far behind: at depth 20 with a gap of 8,
    // deepest 10 deepens and 12 does not.
    const int reduced = hash_move ? depth : iir_depth(depth, alpha, beta);
    if (reduced < depth && depth >= p.pv_iid_depth)
        depth = reduced;
    else if (!hash_move && depth >= p.pv_iid_depth)
        hash_move = iterate<Us>(w, alpha, beta, depth, in_check, 0);
    else if (hash_move && depth >= p.pv_iid_deep && deepest + p.pv_iid_far < depth)
        hash_move = iterate<Us>(w, alpha, beta, depth, in_check, hash_move);

    next_record r;
    picker_start<Us>(w, r, hash_move);
    int forced = 0;  // extension of the hash move: 2 for a lone reply or a singular move, 1 for a nearly singular one
    if (!in_check) {
        r.stage = picker_full;
    } else {
        move_entry* const end = evasion_moves<Us>(w.board, r.list, ~bitboard{0});
        const uint16_t k1 = r.killer_1, k2 = r.killer_2;
        // This p walks the move list and hides the parameter set until the loop ends. Filling the
        // upper half of the word ranks the hash move at the top of the descending sort.
        for (move_entry* p = r.list; p != end; ++p)
            *p = (*p & move_code_mask) == hash_move ? *p | 0xFFFF0000u : evasion_key(w, *p, k1, k2, 0xFFFF);
        std::sort(r.list, end, [](move_entry a, move_entry b) { return a > b; });
        const long replies = end - r.list;
        forced = replies <= 1 ? 2 : replies == 2 ? 1 : 0;
        r.stage = picker_in_order;
    }

    // At depth 20 the hash move is searched at 10 for its score s, then the exclusion search runs
    // at 10 against s - 10 and, if that holds, s - 20. A forced of 1 from two evasions is never
    // lowered here.
    if (depth >= p.singular_depth && hash_move && forced < 2 && ensure_move<Us>(w.board, hash_move)) {
        make_evaluated<Us>(w, hash_move, valuation_lowest, valuation_highest);
        if (S::illegal(w.board.current)) {
            take_back<Us>(w, hash_move);
        } else {
            const bool checks = S::checks(w.board.current);
            const int s = -node_pv<Them>(w, -beta, -alpha, depth - p.pv_singular_reduction, checks);
            take_back<Us>(w, hash_move);
            const int reduced = depth - std::min(depth / 2, p.singular_reduction_cap);
            const auto alone = [&](int bound) { return excluded_below<Us>(w, bound, reduced, hash_move, in_check); };
            if (alone(s - depth / 2)) forced = alone(s - depth) ? 2 : 1;
        }
    }

    // The exclusion searches above may have found new killers at this ply.
    r.killer_1 = ply_here(w)->killer_1;
    r.killer_2 = ply_here(w)->killer_2;

    const bool hash_capture = capture_move(w, hash_move);
    int best = no_score;
    uint32_t best_move = 0;
    bool best_quiet = false;
    int made = 0;  // legal moves made so far, this one included
    moves_tried tried;
    while (const move_entry word = pick<Us>(w, r)) {
        const uint32_t m = word & move_code_mask;
        const int from = move_from(m), to = move_to(m);
        const int piece = w.board.position.board[from];
        if (undo_test(w, m, alpha)) {
            // Counting the skipped move as 0 keeps the node from being taken for mate or stalemate
            // when no other move is searched.
            best = std::max(best, 0);
            continue;
        }
        make_evaluated<Us>(w, m, valuation_lowest, valuation_highest);
        if (S::illegal(w.board.current)) {
            take_back<Us>(w, m);
            continue;
        }
        const bool checks = S::checks(w.board.current);
        int extension = 0;
        // The first matching case wins, so a push that passes this rank test gets 2 even when it
        // also captures or checks.
        if (S::passed_push(w.board.position, piece, to, p.passed_push_rank))
            extension = 2;
        else if (w.board.current->captured || checks || (in_check && evasion_extended(w)))
            extension = 1;
        else if (S::passed_push(w.board.position, piece, to, p.passed_push_rank_hash))
            extension = 1;
        // Only the hash move may use forced, so a lone reply that is not the hash move gets
        // nothing from it.
        if (m != hash_move) forced = 0;
        // A move costs two half-plies, and the larger extension counts, not the sum: from depth 12
        // a plain move goes to 10, one extended by 2 stays at 12.
        const int d = depth + std::max(extension, forced) - 2;
        ++made;
        int v;
        if (m == hash_move || d <= 1) {
            v = -node_pv<Them>(w, -beta, -alpha, d, checks);
        } else {
            // A late quiet move that neither checks nor is extended is first tried shallower.
            const bool late = p.pv_reduction_from && made > p.pv_reduction_from && !in_check && !checks &&
                              d == depth - 2 && quiet_move(m, w.board.current->captured);
            // At depth 20 the tenth move has d 18 and a table value of 4 with divisor 225; giving
            // back 2 makes 16 before reduced_further. The clamp keeps this between 2 and d.
            const int reduced =
                late ? reduced_further(w,
                                       std::min(d, std::max(d - late_reduction(depth, made) + p.pv_reduction_less, 2)),
                                       hash_capture)
                     : d;
            // A reduced move that beats alpha must beat it again at full depth before the costly
            // open window is spent on it.
            v = -null_window<Them, node_kind::cut>(w, -alpha, reduced, checks);
            if (v > alpha && reduced < d) v = -null_window<Them, node_kind::cut>(w, -alpha, d, checks);
            if (v > alpha) v = -node_pv<Them>(w, -beta, -alpha, d, checks);
        }
        // Read before the move is taken back, while the current record still holds what it
        // captured.
        const bool quiet = quiet_move(m, w.board.current->captured);
        take_back<Us>(w, m);
        // With a margin of 50 and alpha 30, a static score of -10 marks the move as bad, while -30
        // does not.
        if (v <= alpha && quiet && alpha - p.history_bad_margin < score) quiet_fail_update(w, m, depth);
        if (v <= alpha) tried.add(m, quiet);
        if (v > best) {
            best = v;
            if (v > alpha) {
                // Each raise of alpha is stored at once as a lower bound; the exact score follows
                // only after all moves are done.
                store_lower(w.table, ply(w), here->key, depth, m, v);
                if (v >= beta) {
                    histories_at_cut(w, m, quiet, tried, depth);
                    return v;
                }
                alpha = v;
                best_move = m;
                best_quiet = quiet;
            }
        }
    }
    child->move = static_cast<uint16_t>(best_move);
    if (best == no_score) return in_check ? mated_score(w) : score_draw;
    // Alpha was raised without reaching beta, so best is exact; otherwise it is only an upper
    // bound.
    if (best_move) {
        histories_at_cut(w, best_move, best_quiet, tried, depth);
        Zobrist_accurate(w.table, ply(w), w.board.current->key, best_move, depth, best);
        return best;
    }
    store_upper(w.table, ply(w), here->key, depth, best);
    return best;
}

// The template body lives here, so both colours are instantiated for callers elsewhere.
template int node_pv<White>(search_worker&, int, int, int, bool);
template int node_pv<Black>(search_worker&, int, int, int, bool);

}  // namespace velkoro
