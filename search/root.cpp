// Root search: legal root moves, the instant table move, iterative deepening with aspiration, the driver.
#include "search/root.h"

#include <algorithm>
#include <cstring>

#include "board/make.h"
#include "board/position.h"
#include "eval/evaluation.h"
#include "eval/pawn.h"
#include "movegen/generators.h"
#include "search/control.h"
#include "search/conventions.h"
#include "search/draw.h"
#include "search/limits.h"
#include "search/nodes.h"
#include "search/parameters.h"
#include "search/side.h"
#include "search/strength.h"
#include "search/tablebase.h"
#include "search/threads.h"
#include "search/transposition.h"

namespace velkoro {

thread_local constinit uint32_t ROOT_LIST_MOVE[root_list_size]{};
thread_local constinit int32_t root_move = 0;
thread_local constinit int32_t root_value = 0;
thread_local constinit int32_t root_hole = 0;
thread_local constinit int32_t root_previous = -30000;
thread_local constinit uint8_t EASY = 0;
thread_local constinit uint8_t MOVE_BAD = 0;
thread_local constinit uint8_t MOVE_BATTLE = 0;
thread_local constinit int32_t root_stable = 0;
thread_local constinit int32_t ponder_move = 0;
thread_local constinit uint8_t GAME_NEW = 1;
thread_local constinit int32_t hole_previous = 1000;
thread_local constinit int32_t root_rapid = 0;
thread_local constinit root_line root_lines[root_list_size]{};
thread_local constinit int root_line_count = 0;
thread_local constinit int32_t root_completed = 0;

namespace {

using search_detail::make_evaluated;
using search_detail::side;
using search_detail::take_back;

constexpr int32_t root_depth_maximum = 250;
constexpr uint32_t easy_margin = 0xc80000;  // 200 centipawns between the two best scores of the first iteration

// Piece values of the initial ordering, by piece kind: pawn, knight, king, the two bishops, rook, queen.
constexpr int piece_value[8] = {0, 1, 3, 0, 3, 3, 5, 9};

dynamic_record* root_record() { return BOARD.dynamic_initial + 1; }

template <Color Us>
bool side_in_check() {
    return (side<colour_traits<Us>::them>::attack(DYNAMIC) >> side<Us>::king_square()) & 1;
}

bool report_due(int32_t depth) {
    if (ANALYSIS) return true;
    if (depth < 11) return false;
    if (depth <= 70 && TIME_DESIRED > 500000) return true;
    if (depth >= 19 && depth <= 70 && TIME_DESIRED > 50000) return true;
    return depth > 70 && TIME_DESIRED > 30000000;
}

// A root that fails high or low is reported with its bound once the search has run this long: the interface
// then follows the score while the window widens, and short searches are not flooded with bound lines.
constexpr int64_t bound_report_after = 1000000;  // microseconds since go

bool bound_report_due(int32_t depth) {
    return report_due(depth) && multi_pv == 1 && clock_() - CLOCK_UCI >= bound_report_after;
}

// What the main table says about the root: its exact score and move, and the move of the deepest lower bound.
struct root_table_view {
    int32_t value = 0;
    int32_t depth = 0;
    uint32_t move = 0;
    uint32_t deepest = 0;
};

root_table_view probe_root() {
    root_table_view view;
    // The scan's own choice of move is the deepest lower bound's; nothing ends it early.
    zobrist_probe<false>(DYNAMIC->key, view.deepest, [&view](const zobrist_entry& e) {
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
bool legal_move(uint32_t move) {
    do_move_uncounted<Us>(static_cast<uint16_t>(move));
    valuation(valuation_lowest, valuation_highest, 0);
    const bool legal = !side<Us>::illegal(DYNAMIC);
    take_back<Us>(move);
    return legal;
}

// Plays the table's move at once when the last search already settled it and no other move comes close.
template <Color Us>
bool instant_move(const root_table_view& table, bool in_check) {
    if (table.depth < hole_previous - 6 || table.move != table.deepest || table.move == 0) return false;
    // The table move is answered without a search, so it must be legal here, not only pseudo-legal.
    if (!root_rapid || hole_previous < 18 || !ensure_move<Us>(table.move) || !legal_move<Us>(table.move)) return false;
    if (table.value < 1 - score_mate_zone || table.value > score_mate_zone - 1 || ANALYSIS || PONDERING) return false;
    // Several lines, a choice among some moves only, or a level to play at, want a search.
    if (multi_pv > 1 || search_move_count > 0 || strength_limited()) return false;
    root_value = table.value;
    root_move = static_cast<int32_t>(table.move);
    root_hole = table.depth;
    root_rapid = 0;
    const int32_t bound = table.value - 50;
    const int32_t depth = hole_previous - 6;
    return excluded_below<Us>(bound, depth, table.move, in_check) && time_factor < 1.05f;
}

// Keeps the generated moves that do not leave the own king attacked, as bare move codes; returns their count.
template <Color Us>
int keep_legal(const move_entry* generated) {
    int count = 0;
    for (; *generated && count < root_list_size - 1; ++generated) {
        const uint32_t move = *generated & move_code_mask;
        if (legal_move<Us>(move)) ROOT_LIST_MOVE[count++] = move;
    }
    ROOT_LIST_MOVE[count] = 0;
    return count;
}

// Keeps the root moves of "go searchmoves", when any of them is legal here; returns the count left.
int only_search_moves(int count) {
    if (search_move_count == 0) return count;
    int kept = 0;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < search_move_count; ++k)
            if (ROOT_LIST_MOVE[i] == search_moves[k]) ROOT_LIST_MOVE[kept++] = ROOT_LIST_MOVE[i];
    if (kept == 0) return count;
    ROOT_LIST_MOVE[kept] = 0;
    return kept;
}

// Insertion sort of the root list by descending key; stable, so among equal keys the earlier order stands.
template <typename Key>
void sort_root_list(int first, int count, Key key) {
    for (int i = first + 1; i < count; ++i) {
        const uint32_t entry = ROOT_LIST_MOVE[i];
        int j = i;
        for (; j > first && key(ROOT_LIST_MOVE[j - 1]) < key(entry); --j) ROOT_LIST_MOVE[j] = ROOT_LIST_MOVE[j - 1];
        ROOT_LIST_MOVE[j] = entry;
    }
}
void sort_descending(int count) {
    sort_root_list(0, count, [](uint32_t entry) { return entry; });
}
void sort_by_score(int first, int count) {
    sort_root_list(first, count, [](uint32_t entry) { return entry >> 16; });
}

// Captures by victim over attacker, the table move next to a pawn taken by a pawn, then the rest.
void order_initially(int count, uint32_t deepest) {
    for (int i = 0; i < count; ++i) {
        const uint32_t move = ROOT_LIST_MOVE[i];
        const int victim = POSITION.board[move_to(move)];
        if (!victim) continue;
        const int mover = POSITION.board[move_from(move)];
        const uint32_t key =
            static_cast<uint32_t>(16 * piece_value[piece_kind(victim)] - piece_value[piece_kind(mover)] - 16) & 0xffff;
        ROOT_LIST_MOVE[i] |= key << 16;
    }
    for (int i = 0; i < count; ++i)
        if (deepest && ROOT_LIST_MOVE[i] == deepest) ROOT_LIST_MOVE[i] |= 0xffffu << 16;
    sort_descending(count);
}

// The search of one line at one depth in an aspiration window around `value`, its score from the last
// iteration, widened on each failure. Line 0 keeps the failed bound in root_value, as the reports expect: the
// bound the search proved, not the widened one it has yet to reach (a stop in the re-search would report a
// score never found, beyond every mate once the window has grown past it).
template <Color Us>
int32_t aspiration(int32_t depth, int32_t value, int first) {
    const int32_t window = PARAMETERS.aspiration_window;
    int32_t alpha = value - window, beta = value + window, delta = window;
    if (alpha < -score_mate_zone) alpha = -30000;
    if (beta > score_mate_zone) beta = 30000;
    for (;;) {
        const int32_t v = node_top<Us>(alpha, beta, depth, first);
        if (v <= alpha) {
            // The best move so far stays, its score at most the failed bound.
            if (first == 0 && bound_report_due(depth)) LISTENER->best_line(clock_() - CLOCK_UCI, alpha, alpha, beta);
            if (first == 0) root_value = alpha;
            alpha = std::max(alpha - delta, -30000);
        } else if (v >= beta) {
            if (first == 0) root_value = beta;
            beta = std::min(beta + delta, 30000);
        } else {
            return v;
        }
        delta += delta / 2;
    }
}

// The best `lines` lines at one depth, line by line: each searches the moves the lines before it left.
template <Color Us>
void search_lines(int32_t d, int count, int lines) {
    for (int line = 0; line < lines; ++line) {
        const int32_t previous = line == 0 ? root_value : root_lines[line].value;
        int32_t v;
        if (d < PARAMETERS.aspiration_depth || previous > score_mate_zone || previous < -score_mate_zone) {
            v = node_top<Us>(-30000, 30000, d, line);
            if (line == 0 && d == 2 && (count == 1 || ROOT_LIST_MOVE[0] - ROOT_LIST_MOVE[1] >= easy_margin)) EASY = 1;
        } else {
            v = aspiration<Us>(d, previous, line);
        }
        if (line == 0) v = root_value;
        root_lines[line] = {ROOT_LIST_MOVE[line] & 0xffff, v, d, selective_depth()};
    }
    if (lines == 1) return;
    // Best first, by the endgame tables' rank before the score; the best line gives the best move.
    std::stable_sort(root_lines, root_lines + lines, [](const root_line& a, const root_line& b) {
        const int32_t rank_a = tablebase_root_rank(a.move), rank_b = tablebase_root_rank(b.move);
        return rank_a != rank_b ? rank_a > rank_b : a.value > b.value;
    });
    if (root_lines[0].move != static_cast<uint32_t>(root_move)) ponder_move = 0;
    root_move = static_cast<int32_t>(root_lines[0].move);
    root_value = root_lines[0].value;
    // The lines a level weighs are its own: only those asked for are reported.
    if (multi_pv > 1) LISTENER->lines_report(clock_() - CLOCK_UCI);
}

// Helpers stagger their depths so that the threads do not all search the same tree: the odd ones skip the
// iterations of an odd number of plies, the even ones those of an even number.
bool iteration_skipped(int32_t depth) {
    if (thread_number == 0) return false;
    return (depth / 2) % 2 == thread_number % 2;
}

template <Color Us>
void iterate(int count) {
    root_line_count = std::min(std::max(multi_pv, strength_lines()), count);
    for (int line = 0; line < root_line_count; ++line) root_lines[line] = {0, -30000, 0, 0};
    for (int32_t d = 2; d <= root_depth_maximum; d += 2) {
        if (iteration_skipped(d)) continue;
        MOVE_BAD = 0;
        MOVE_BATTLE = 0;
        const int32_t best_before = root_move;
        search_lines<Us>(d, count, root_line_count);
        root_stable = root_completed && root_move == best_before ? root_stable + 1 : 0;
        root_previous = root_value;
        root_completed = d;
        strength_iteration_end();
        if (jump_ok) iteration_poll(d);
    }
}

// The lines as the search leaves them: the best move first, as deep as it got, then the other lines of the
// last whole iteration.
void lines_final() {
    if (multi_pv == 1 || root_line_count == 0) return;
    root_line lines[root_list_size];
    int n = 0;
    lines[n++] = {static_cast<uint32_t>(root_move), root_value, root_hole, selective_depth()};
    for (int i = 0; i < root_line_count && n < root_line_count; ++i)
        if (root_lines[i].move && root_lines[i].move != static_cast<uint32_t>(root_move)) lines[n++] = root_lines[i];
    root_line_count = n;
    std::copy(lines, lines + n, root_lines);
}

}  // namespace

template <Color Us>
int32_t node_top(int32_t alpha, int32_t beta, int32_t depth, int first) {
    constexpr Color Them = colour_traits<Us>::them;
    if (beta > 30000) beta = 30000;
    if (alpha < -30000) alpha = -30000;
    const int32_t alpha_start = alpha;
    // Only the first line steers the search: its best move, the time rules' flags, the reports.
    const bool principal = first == 0;
    if (principal && depth >= 9 && depth <= 70 && TIME_DESIRED > 500000) LISTENER->iteration_started(depth / 2);
    int count = first;
    for (; ROOT_LIST_MOVE[count]; ++count) ROOT_LIST_MOVE[count] &= 0xffff;

    int32_t best = no_score;
    for (int n = first + 1; n <= count; ++n) {
        const uint32_t move = ROOT_LIST_MOVE[n - 1] & 0xffff;
        make_evaluated<Us>(move, valuation_lowest, valuation_highest);
        const bool check = side<Us>::checks(DYNAMIC);
        const int32_t child_depth = depth - 2 + (check ? 1 : 0);
        if (depth > 18 && clock_() - CLOCK_UCI > 4000000) LISTENER->current_move(move, n);
        int32_t v;
        if (best == no_score || depth <= 2) {
            v = -node_pv<Them>(-beta, -alpha, child_depth, check);
        } else {
            v = -null_window<Them, node_kind::cut>(-alpha, child_depth, check);
            if (v > alpha) {
                if (principal) MOVE_BATTLE = 1, EASY = 0;
                v = -node_pv<Them>(-alpha - 1, -alpha, child_depth, check);
                if (v > alpha) v = -node_pv<Them>(-beta, -alpha, child_depth, check);
            }
            if (v < alpha) v = alpha;
        }
        take_back<Us>(move);

        int32_t stored = v > alpha ? v : alpha_start;
        if (stored < -32768) stored = -32768;
        if (stored > 32767) stored = 32767;
        ROOT_LIST_MOVE[n - 1] = move | static_cast<uint32_t>(stored + 32768) << 16;

        if (v > best) {
            best = v;
            if (v > alpha && principal) {
                // The ponder move of an earlier best move is no reply to this one.
                if (root_move != static_cast<int32_t>(move)) ponder_move = 0;
                root_move = static_cast<int32_t>(move);
                root_value = v;
                root_hole = depth;
                // A fail-high reports beta, its bound. Several lines are reported together once all are known.
                if (v < beta ? report_due(depth) && multi_pv == 1 : bound_report_due(depth))
                    LISTENER->best_line(clock_() - CLOCK_UCI, alpha_start, v >= beta ? beta : v, beta);
                if (v < root_previous - 25) {
                    MOVE_BAD = 1;
                    EASY = 0;
                } else {
                    MOVE_BAD = 0;
                }
            }
        }
        if (v > alpha) {
            alpha = v;
        } else if (n == 1 && principal) {
            MOVE_BAD = 1;
            EASY = 0;
        }
        if (v >= beta) break;
    }
    sort_by_score(first, count);
    if (principal) root_hole = depth;
    return best;
}

template <Color Us>
void search_high() {
    valuation(valuation_lowest, valuation_highest, 0);
    const bool in_check = side_in_check<Us>();
    move_entry generated[move_list_any_size];
    if (in_check) {
        evasion_moves<Us>(generated, ~bitboard{0});
    } else {
        move_entry* end = capture_moves<Us>(generated, POSITION.bitboard[colour_traits<Us>::enemy]);
        ordinary_moves<Us>(end);
    }
    const root_table_view table = probe_root();
    // In the endgame tables only the moves that keep the result are played, and a search finds the best of them.
    if (thread_number == 0 && !tablebase_root_active() && instant_move<Us>(table, in_check)) return;
    root_rapid = 1;

    const int count = tablebase_root_filter(ROOT_LIST_MOVE, only_search_moves(keep_legal<Us>(generated)), multi_pv > 1);
    order_initially(count, table.deepest);
    if (count == 0) {
        root_move = 0;
        root_value = in_check ? -30000 : 0;
        root_hole = 0;
        return;
    }
    iterate<Us>(count);
}

template void search_high<White>();
template void search_high<Black>();
template int32_t node_top<White>(int32_t, int32_t, int32_t, int);
template int32_t node_top<Black>(int32_t, int32_t, int32_t, int);

int selective_depth() {
    int depth = 0;
    for (int i = 1; i < dynamic_capacity && BOARD.dynamic_initial[i].key != 0; ++i) ++depth;
    return depth;
}

void unwind_to_root() {
    SEARCH.stack_clear();
    while (DYNAMIC > root_record()) {
        const uint16_t move = DYNAMIC->move;
        if (move) {
            if (POSITION.white_to_move)
                cancel_black(move);
            else
                cancel_white(move);
        } else {
            cancel_null();
        }
    }
}

void root_records_set(bool analysis) {
    SEARCH.stack_clear();
    const int k = static_cast<int>(DYNAMIC - BOARD.dynamic_initial);
    repetition_keys_fill(analysis);
    BOARD.dynamic_initial[1] = BOARD.dynamic_initial[k];
    BOARD.dynamic_initial[0] = dynamic_record{};
    std::fill_n(BOARD.dynamic_initial + 2, 254, dynamic_record{});
    DYNAMIC = root_record();
}

namespace {

// One thread's search of the root set up in record 1, from fresh results; it leaves by the abort or at the end
// of its iterations.
void root_search() {
    root_value = root_hole = ponder_move = root_move = root_completed = 0;
    root_line_count = 0;
    move_null_number = BOARD.move_black_number = BOARD.move_white_number = 0;
    ROOT_LIST_MOVE[0] = 0;
    root_previous = -30000;
    root_stable = 0;
    EASY = 0;
    polls_start();
    jump_ok = 1;
    if (POSITION.white_to_move)
        search_high_white();
    else
        search_high_black();
}

}  // namespace

void helper_search() {
    try {
        root_search();
    } catch (const search_abort&) {
    }
    jump_ok = 0;
    unwind_to_root();
}

void forget_thread_learning() {
    SEARCH.clear();
    value_zobrist_clear();
    history_reset();
    maximum_positional_gain_clear();
    pawn_zobrist_clear();
    search_new_game();
}

// Game record into the repetition stack, the root into record 1, then the search inside the abort handler.
void search() {
    GAME_NEW = 0;
    CLOCK_UCI = CLOCK = clock_();
    table_ready();  // a table still being cleared in the background; the wait counts against the clock
    BOARD.stack_height = -1;
    if (ANALYSIS)
        for (dynamic_record* r = BOARD.dynamic_initial + 1; r <= DYNAMIC; ++r) r->move = 0;
    root_records_set(ANALYSIS);
    tablebase_rank_root();
    year_increase();
    helpers_start();
    bool released = false;
    try {
        root_search();
    } catch (const search_abort& abort) {
        // A stop, a limit or a new game: the made moves are taken back below.
        released = released_by_interface(abort.reason);
    }
    unwind_to_root();
    helpers_stop();
    // A helper that got deeper with a better score answers instead.
    if (helper_result better; helpers_better(root_completed, root_value, better)) {
        if (better.move != static_cast<uint32_t>(root_move)) ponder_move = 0;
        root_move = static_cast<int32_t>(better.move);
        root_value = better.value;
        root_hole = better.depth;
    }
    hole_previous = root_hole;
    // The iterations are over, but an infinite or pondering search answers only when released, and a level on
    // the clock after its pause.
    if (!released) try {
            hold_best_move();
            strength_pause();
        } catch (const search_abort&) {
        }
    jump_ok = 0;
    // Stopped before any root move had a score: the first legal move in the initial order still answers.
    if (root_move == 0 && ROOT_LIST_MOVE[0]) root_move = static_cast<int32_t>(ROOT_LIST_MOVE[0] & 0xffff);
    strength_choose();
    lines_final();
    LISTENER->finished(clock_() - CLOCK_UCI);
}

void search_new_game() {
    hole_previous = 1000;
    root_rapid = 0;
    GAME_NEW = 1;
}

}  // namespace velkoro
