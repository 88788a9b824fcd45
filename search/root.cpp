// Root search: legal root moves, the instant table move, iterative deepening with aspiration, the driver.
#include "search/root.h"

#include <algorithm>
#include <cstring>

#include "board/make.h"
#include "board/position.h"
#include "eval/evaluation.h"
#include "eval/network.h"
#include "movegen/generators.h"
#include "search/control.h"
#include "search/conventions.h"
#include "search/draw.h"
#include "search/limits.h"
#include "search/modern_root.h"
#include "search/modern_state.h"
#include "search/nodes.h"
#include "search/parameters.h"
#include "search/side.h"
#include "search/strength.h"
#include "search/tablebase.h"
#include "search/threads.h"
#include "search/transposition.h"
#include "search/variation.h"
#include "search/worker.h"

namespace velkoro {

namespace {

using search_detail::make_evaluated;
using search_detail::side;
using search_detail::take_back;

constexpr int32_t root_depth_maximum = 250;
constexpr uint32_t easy_margin = 0xc80000;  // 200 centipawns between the two best scores of the first iteration

// Piece values of the initial ordering, by piece kind: pawn, knight, king, the two bishops, rook, queen.
constexpr int piece_value[8] = {0, 1, 3, 0, 3, 3, 5, 9};

dynamic_record* root_record(board_state& b) { return b.dynamic_initial + 1; }

template <Color Us>
bool side_in_check(const search_worker& w) {
    return (side<colour_traits<Us>::them>::attack(w.board.current) >> side<Us>::king_square(w.board.position)) & 1;
}

bool report_due(const search_limits& l, int32_t depth) {
    if (l.analysis) return true;
    if (depth < 11) return false;
    if (depth <= 70 && l.time_desired > 500000) return true;
    if (depth >= 19 && depth <= 70 && l.time_desired > 50000) return true;
    return depth > 70 && l.time_desired > 30000000;
}

// A root that fails high or low is reported with its bound once the search has run this long: the interface
// then follows the score while the window widens, and short searches are not flooded with bound lines.
constexpr int64_t bound_report_after = 1000000;  // microseconds since go

bool bound_report_due(const search_limits& l, int32_t depth) {
    return report_due(l, depth) && l.lines == 1 && clock_() - l.clock_uci >= bound_report_after;
}

// What the main table says about the root: its exact score and move, and the move of the deepest lower bound.
struct root_table_view {
    int32_t value = 0;
    int32_t depth = 0;
    uint32_t move = 0;
    uint32_t deepest = 0;
};

root_table_view probe_root(const search_worker& w) {
    root_table_view view;
    // The scan's own choice of move is the deepest lower bound's; nothing ends it early.
    zobrist_probe<false>(w.table, ply(w), w.board.current->key, view.deepest, [&view](const zobrist_entry& e) {
        if (e.flags & flag_exact) {
            view.value = e.value_upper;
            view.depth = e.depth_lower;
            view.move = e.move;
        }
        return probe_miss;
    });
    return view;
}

// A pseudo-legal move that does not leave the own king attacked, read off the check sets of the new position's
// full evaluation: each root move's exact score is in the evaluation cache before the first iteration. The try
// is no node of the search.
template <Color Us>
bool legal_move(search_worker& w, uint32_t move) {
    do_move_uncounted<Us>(w.board, static_cast<uint16_t>(move));
    valuation(w.board, w.eval, valuation_lowest, valuation_highest, 0);
    const bool legal = !side<Us>::illegal(w.board.current);
    take_back<Us>(w, move);
    return legal;
}

// Plays the table's move at once when the last search already settled it and no other move comes close.
template <Color Us>
bool instant_move(search_worker& w, const root_table_view& table, bool in_check) {
    root_state& root = w.root;
    const search_limits& l = w.limits;
    if (table.depth < root.hole_previous - 6 || table.move != table.deepest || table.move == 0) return false;
    // The table move is answered without a search, so it must be legal here, not only pseudo-legal.
    if (!root.root_rapid || root.hole_previous < 18 || !ensure_move<Us>(w.board, table.move) ||
        !legal_move<Us>(w, table.move))
        return false;
    if (table.value < 1 - score_mate_zone || table.value > score_mate_zone - 1 || l.analysis || l.pondering)
        return false;
    // Several lines, a choice among some moves only, or a level to play at, want a search.
    if (l.lines > 1 || l.move_count > 0 || w.strength.limited) return false;
    root.root_value = table.value;
    root.root_bound = 0;
    root.root_move = static_cast<int32_t>(table.move);
    root.root_hole = table.depth;
    root.root_rapid = 0;
    const int32_t bound = table.value - 50;
    const int32_t depth = root.hole_previous - 6;
    return excluded_below<Us>(w, bound, depth, table.move, in_check) && l.factor < 1.05f;
}

// Keeps the generated moves that do not leave the own king attacked, as bare move codes; returns their count.
template <Color Us>
int keep_legal(search_worker& w, const move_entry* generated) {
    uint32_t* const list = w.root.ROOT_LIST_MOVE;
    int count = 0;
    for (; *generated && count < root_list_size - 1; ++generated) {
        const uint32_t move = *generated & move_code_mask;
        if (legal_move<Us>(w, move)) list[count++] = move;
    }
    list[count] = 0;
    return count;
}

// Keeps the root moves of "go searchmoves", when any of them is legal here; returns the count left.
int only_search_moves(search_worker& w, int count) {
    const search_limits& l = w.limits;
    uint32_t* const list = w.root.ROOT_LIST_MOVE;
    if (l.move_count == 0) return count;
    int kept = 0;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < l.move_count; ++k)
            if (list[i] == l.moves[k]) list[kept++] = list[i];
    if (kept == 0) return count;
    list[kept] = 0;
    return kept;
}

// Insertion sort of the root list by descending key; stable, so among equal keys the earlier order stands.
template <typename Key>
void sort_root_list(uint32_t* list, int first, int count, Key key) {
    for (int i = first + 1; i < count; ++i) {
        const uint32_t entry = list[i];
        int j = i;
        for (; j > first && key(list[j - 1]) < key(entry); --j) list[j] = list[j - 1];
        list[j] = entry;
    }
}
void sort_descending(uint32_t* list, int count) {
    sort_root_list(list, 0, count, [](uint32_t entry) { return entry; });
}
void sort_by_score(uint32_t* list, int first, int count) {
    sort_root_list(list, first, count, [](uint32_t entry) { return entry >> 16; });
}

// Captures by victim over attacker, the table move next to a pawn taken by a pawn, then the rest.
void order_initially(search_worker& w, int count, uint32_t deepest) {
    uint32_t* const list = w.root.ROOT_LIST_MOVE;
    const uint8_t* const board = w.board.position.board;
    for (int i = 0; i < count; ++i) {
        const uint32_t move = list[i];
        const int victim = board[move_to(move)];
        if (!victim) continue;
        const int mover = board[move_from(move)];
        const uint32_t key =
            static_cast<uint32_t>(16 * piece_value[piece_kind(victim)] - piece_value[piece_kind(mover)] - 16) & 0xffff;
        list[i] |= key << 16;
    }
    for (int i = 0; i < count; ++i)
        if (deepest && list[i] == deepest) list[i] |= 0xffffu << 16;
    sort_descending(list, count);
}

// The search of one line at one depth in an aspiration window around `value`, its score from the last
// iteration, widened on each failure. Line 0 keeps the failed bound in root_value, as the reports expect: the
// bound the search proved, not the widened one it has yet to reach (a stop in the re-search would report a
// score never found, beyond every mate once the window has grown past it).
template <Color Us>
int32_t aspiration(search_worker& w, int32_t depth, int32_t value, int first) {
    const int32_t window = PARAMETERS.aspiration_window;
    int32_t alpha = value - window, beta = value + window, delta = window;
    if (alpha < -score_mate_zone) alpha = -30000;
    if (beta > score_mate_zone) beta = 30000;
    for (;;) {
        const int32_t v = node_top<Us>(w, alpha, beta, depth, first);
        if (v <= alpha) {
            // The best move so far stays, its score at most the failed bound.
            if (first == 0 && bound_report_due(w.limits, depth)) report_best_line(w, alpha, alpha, beta);
            if (first == 0) w.root.root_value = alpha, w.root.root_bound = -1;
            alpha = std::max(alpha - delta, -30000);
        } else if (v >= beta) {
            if (first == 0) w.root.root_value = beta, w.root.root_bound = 1;
            beta = std::min(beta + delta, 30000);
        } else {
            if (first == 0) w.root.root_bound = 0;
            return v;
        }
        delta += delta / 2;
    }
}

// The best `lines` lines at one depth, line by line: each searches the moves the lines before it left.
template <Color Us>
void search_lines(search_worker& w, int32_t d, int count, int lines) {
    root_state& root = w.root;
    for (int line = 0; line < lines; ++line) {
        const int32_t previous = line == 0 ? root.root_value : root.root_lines[line].value;
        int32_t v;
        if (d < PARAMETERS.aspiration_depth || previous > score_mate_zone || previous < -score_mate_zone) {
            v = node_top<Us>(w, -30000, 30000, d, line);
            if (line == 0 && d == 2 && (count == 1 || root.ROOT_LIST_MOVE[0] - root.ROOT_LIST_MOVE[1] >= easy_margin))
                root.EASY = 1;
        } else {
            v = aspiration<Us>(w, d, previous, line);
        }
        if (line == 0) v = root.root_value;
        root.root_lines[line] = {root.ROOT_LIST_MOVE[line] & 0xffff, v, d, selective_depth(w)};
    }
    if (lines == 1) return;
    lines_ordered(w, lines);
    // The lines a level weighs are its own: only those asked for are reported.
    if (w.limits.lines > 1) report_lines(w);
}

// Helpers stagger their depths so that the threads do not all search the same tree: the odd ones skip the
// iterations of an odd number of plies, the even ones those of an even number.
bool iteration_skipped(const search_worker& w, int32_t depth) {
    if (w.thread_number == 0) return false;
    return (depth / 2) % 2 == w.thread_number % 2;
}

template <Color Us>
void iterate(search_worker& w, int count) {
    root_state& root = w.root;
    root.root_line_count = std::min(std::max(w.limits.lines, strength_lines(w.strength)), count);
    for (int line = 0; line < root.root_line_count; ++line) root.root_lines[line] = {0, -30000, 0, 0};
    for (int32_t d = 2; d <= root_depth_maximum; d += 2) {
        if (iteration_skipped(w, d)) continue;
        root.MOVE_BAD = 0;
        root.MOVE_BATTLE = 0;
        const int32_t best_before = root.root_move;
        search_lines<Us>(w, d, count, root.root_line_count);
        root.root_stable = root.root_completed && root.root_move == best_before ? root.root_stable + 1 : 0;
        root.root_previous = root.root_value;
        root.root_completed = d;
        strength_iteration_end(w);
        if (w.polls.jump_ok) iteration_poll(w, d);
    }
}

// The lines as the search leaves them: the best move first, as deep as it got, then the other lines of the
// last whole iteration.
void lines_final(search_worker& w) {
    root_state& root = w.root;
    if (w.limits.lines == 1 || root.root_line_count == 0) return;
    root_line lines[root_list_size];
    int n = 0;
    lines[n++] = {static_cast<uint32_t>(root.root_move), root.root_value, root.root_hole, selective_depth(w)};
    for (int i = 0; i < root.root_line_count && n < root.root_line_count; ++i)
        if (root.root_lines[i].move && root.root_lines[i].move != static_cast<uint32_t>(root.root_move))
            lines[n++] = root.root_lines[i];
    root.root_line_count = n;
    std::copy(lines, lines + n, root.root_lines);
}

}  // namespace

template <Color Us>
int32_t node_top(search_worker& w, int32_t alpha, int32_t beta, int32_t depth, int first) {
    constexpr Color Them = colour_traits<Us>::them;
    root_state& root = w.root;
    const search_limits& l = w.limits;
    uint32_t* const list = root.ROOT_LIST_MOVE;
    if (beta > 30000) beta = 30000;
    if (alpha < -30000) alpha = -30000;
    const int32_t alpha_start = alpha;
    // Only the first line steers the search: its best move, the time rules' flags, the reports.
    const bool principal = first == 0;
    if (principal && depth >= 9 && depth <= 70 && l.time_desired > 500000) w.listener->iteration_started(depth / 2);
    int count = first;
    for (; list[count]; ++count) list[count] &= 0xffff;

    int32_t best = no_score;
    for (int n = first + 1; n <= count; ++n) {
        const uint32_t move = list[n - 1] & 0xffff;
        make_evaluated<Us>(w, move, valuation_lowest, valuation_highest);
        const bool check = side<Us>::checks(w.board.current);
        const int32_t child_depth = depth - 2 + (check ? 1 : 0);
        if (depth > 18 && clock_() - l.clock_uci > 4000000) w.listener->current_move(move, n);
        int32_t v;
        if (best == no_score || depth <= 2) {
            v = -node_pv<Them>(w, -beta, -alpha, child_depth, check);
        } else {
            v = -null_window<Them, node_kind::cut>(w, -alpha, child_depth, check);
            if (v > alpha) {
                if (principal) root.MOVE_BATTLE = 1, root.EASY = 0;
                v = -node_pv<Them>(w, -alpha - 1, -alpha, child_depth, check);
                if (v > alpha) v = -node_pv<Them>(w, -beta, -alpha, child_depth, check);
            }
            if (v < alpha) v = alpha;
        }
        take_back<Us>(w, move);

        int32_t stored = v > alpha ? v : alpha_start;
        if (stored < -32768) stored = -32768;
        if (stored > 32767) stored = 32767;
        list[n - 1] = move | static_cast<uint32_t>(stored + 32768) << 16;

        if (v > best) {
            best = v;
            if (v > alpha && principal) {
                // The ponder move of an earlier best move is no reply to this one.
                if (root.root_move != static_cast<int32_t>(move)) root.ponder_move = 0;
                root.root_move = static_cast<int32_t>(move);
                root.root_value = v;
                root.root_bound = v >= beta ? 1 : 0;
                root.root_hole = depth;
                // A fail-high reports beta, its bound. Several lines are reported together once all are known.
                if (v < beta ? report_due(l, depth) && l.lines == 1 : bound_report_due(l, depth))
                    report_best_line(w, alpha_start, v >= beta ? beta : v, beta);
                if (v < root.root_previous - 25) {
                    root.MOVE_BAD = 1;
                    root.EASY = 0;
                } else {
                    root.MOVE_BAD = 0;
                }
            }
        }
        if (v > alpha) {
            alpha = v;
        } else if (n == 1 && principal) {
            root.MOVE_BAD = 1;
            root.EASY = 0;
        }
        if (v >= beta) break;
    }
    sort_by_score(list, first, count);
    if (principal) root.root_hole = depth;
    return best;
}

template <Color Us>
void search_high(search_worker& w) {
    root_state& root = w.root;
    valuation(w.board, w.eval, valuation_lowest, valuation_highest, 0);
    const bool in_check = side_in_check<Us>(w);
    move_entry generated[move_list_any_size];
    if (in_check) {
        evasion_moves<Us>(w.board, generated, ~bitboard{0});
    } else {
        move_entry* end = capture_moves<Us>(w.board, generated, w.board.position.bitboard[colour_traits<Us>::enemy]);
        ordinary_moves<Us>(w.board, w.moves, end);
    }
    const root_table_view table = probe_root(w);
    // In the endgame tables only the moves that keep the result are played, and a search finds the best of them.
    if (w.thread_number == 0 && !tablebase_root_active(w.tablebase) && instant_move<Us>(w, table, in_check)) return;
    root.root_rapid = 1;

    const int count = tablebase_root_filter(w.tablebase, root.ROOT_LIST_MOVE,
                                            only_search_moves(w, keep_legal<Us>(w, generated)), w.limits.lines > 1);
    order_initially(w, count, table.deepest);
    if (count == 0) {
        root.root_move = 0;
        root.root_value = in_check ? -30000 : 0;
        root.root_bound = 0;
        root.root_hole = 0;
        return;
    }
    iterate<Us>(w, count);
}

template void search_high<White>(search_worker&);
template void search_high<Black>(search_worker&);
template int32_t node_top<White>(search_worker&, int32_t, int32_t, int32_t, int);
template int32_t node_top<Black>(search_worker&, int32_t, int32_t, int32_t, int);

int selective_depth(const search_worker& w) {
    int depth = 0;
    for (int i = 1; i < dynamic_capacity && w.board.dynamic_initial[i].key != 0; ++i) ++depth;
    return depth;
}

void unwind_to_root(search_worker& w) {
    w.search.stack_clear();
    moves_taken_back(w);
}

void moves_taken_back(search_worker& w) {
    board_state& b = w.board;
    while (b.current > root_record(b)) {
        const uint16_t move = b.current->move;
        if (move) {
            if (b.position.white_to_move)
                cancel_black(b, move);
            else
                cancel_white(b, move);
        } else {
            cancel_null(w);
        }
    }
}

void root_records_set(search_worker& w, bool analysis) {
    board_state& b = w.board;
    w.search.stack_clear();
    const int k = b.index_of(b.current);
    repetition_keys_fill(b, analysis);
    b.record_copy(k, 1);
    b.dynamic_initial[0] = dynamic_record{};
    std::fill_n(b.dynamic_initial + 2, 254, dynamic_record{});
    b.current = root_record(b);
}

namespace {

// One thread's search of the root set up in record 1, from fresh results; it leaves by the abort or at the end
// of its iterations.
void root_search(search_worker& w) {
    root_state& root = w.root;
    root.root_value = root.root_hole = root.ponder_move = root.root_move = root.root_completed = 0;
    root.root_bound = 0;
    root.root_line_count = 0;
    w.move_null_number = w.board.move_black_number = w.board.move_white_number = 0;
    root.ROOT_LIST_MOVE[0] = 0;
    root.root_previous = -30000;
    root.root_stable = 0;
    root.EASY = 0;
    // A network loaded since the last search gets its cache here: the search itself allocates nothing.
    accumulator_cache_fit(w.board.network_cache);
    polls_start(w);
    w.polls.jump_ok = 1;
    // A playing level keeps the search its node table was fitted on (search/strength_table.h): the tuned set.
    if (parameters_selected() == parameter_set::modern && !w.strength.limited)
        modern::root_search(w);
    else if (w.board.position.white_to_move)
        search_high_white(w);
    else
        search_high_black(w);
}

}  // namespace

void helper_search(search_worker& w) {
    try {
        root_search(w);
    } catch (const search_abort&) {
    }
    w.polls.jump_ok = 0;
    unwind_to_root(w);
}

void forget_thread_learning(search_worker& w) {
    w.search.clear();
    w.modern.clear();
    w.eval.value_cache_clear();
    w.moves.clear();
    w.eval.gains.clear();
    w.eval.pawn_hash_clear();
    search_new_game(w);
}

// Game record into the repetition stack, the root into record 1, then the search inside the abort handler.
void search_run(search_worker& w) {
    root_state& root = w.root;
    search_limits& l = w.limits;
    search_shared& shared = *w.shared;
    root.GAME_NEW = 0;
    l.clock_uci = l.clock = clock_();
    shared.table.ready();  // a table still being cleared in the background; the wait counts against the clock
    w.board.stack_height = -1;
    if (l.analysis)
        for (dynamic_record* r = w.board.dynamic_initial + 1; r <= w.board.current; ++r) r->move = 0;
    root_records_set(w, l.analysis);
    tablebase_rank_root(w);
    shared.table.year_increase();
    w.table = shared.table.view();
    helpers_start(w);
    bool released = false;
    try {
        root_search(w);
    } catch (const search_abort& abort) {
        // A stop, a limit or a new game: the made moves are taken back below.
        released = released_by_interface(abort.reason);
    }
    unwind_to_root(w);
    helpers_stop(shared);
    // A helper that got deeper with a better score answers instead.
    if (helper_result better; helpers_better(shared, root.root_completed, root.root_value, better)) {
        if (better.move != static_cast<uint32_t>(root.root_move)) root.ponder_move = 0;
        root.root_move = static_cast<int32_t>(better.move);
        root.root_value = better.value;
        root.root_bound = 0;
        root.root_hole = better.depth;
    }
    root.hole_previous = root.root_hole;
    // The iterations are over, but an infinite or pondering search answers only when released, and a level on
    // the clock after its pause.
    if (!released) try {
            hold_best_move(w);
            strength_pause(w);
        } catch (const search_abort&) {
        }
    w.polls.jump_ok = 0;
    // Stopped before any root move had a score: the first legal move in the initial order still answers.
    if (root.root_move == 0 && root.ROOT_LIST_MOVE[0])
        root.root_move = static_cast<int32_t>(root.ROOT_LIST_MOVE[0] & 0xffff);
    strength_choose(w);
    lines_final(w);
    report_end(w);
}

void lines_ordered(search_worker& w, int lines) {
    root_state& root = w.root;
    const tablebase_root_ranks& ranks = w.tablebase;
    std::stable_sort(root.root_lines, root.root_lines + lines, [&ranks](const root_line& a, const root_line& b) {
        const int32_t rank_a = tablebase_root_rank(ranks, a.move), rank_b = tablebase_root_rank(ranks, b.move);
        return rank_a != rank_b ? rank_a > rank_b : a.value > b.value;
    });
    if (root.root_lines[0].move != static_cast<uint32_t>(root.root_move)) root.ponder_move = 0;
    root.root_move = static_cast<int32_t>(root.root_lines[0].move);
    root.root_value = root.root_lines[0].value;
    root.root_bound = 0;
}

void search_new_game(search_worker& w) {
    w.root.hole_previous = 1000;
    w.root.root_rapid = 0;
    w.root.GAME_NEW = 1;
}

}  // namespace velkoro
