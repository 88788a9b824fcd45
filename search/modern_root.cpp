// The modern search's root: the legal root moves, iterative deepening, aspiration, the lines and the time rule.
#include "search/modern_root.h"

#include <algorithm>
#include <cmath>

#include "board/position.h"
#include "eval/evaluation.h"
#include "movegen/legal.h"
#include "search/control.h"
#include "search/limits.h"
#include "search/modern_node.h"
#include "search/modern_parameters.h"
#include "search/modern_picker.h"
#include "search/strength.h"
#include "search/tablebase.h"
#include "search/threads.h"
#include "search/transposition.h"

namespace velkoro::modern {

namespace {

constexpr int infinite = score_mate;
constexpr int depth_maximum = ply_maximum - 8;

// A root that fails high or low, or finds a new best move inside an iteration, is reported once the search
// has run this long (or always in analysis): the interface then follows the score while it settles.
constexpr int64_t inner_report_after = 1000000;  // microseconds since go

bool inner_report_due() { return multi_pv == 1 && (ANALYSIS || clock_() - CLOCK_UCI >= inner_report_after); }

// What the iterations have seen, for the time rule.
struct iteration_signals {
    double best_changes = 0;  // changes of the best move, halved each iteration
    int32_t last_score = 0;   // the best score of the last iteration
    bool scored = false;
};
thread_local constinit iteration_signals SIGNALS{};  // written and read at the root only

// The legal moves of the root, as "go searchmoves" and the endgame tables leave them; the table move first,
// captures by the victim next.
template <Color Us>
void root_moves_fill(thread_state& t) {
    uint16_t legal[move_list_any_size];
    const int legal_count = legal_move_list<Us>(legal);
    uint32_t list[root_list_size];
    int count = 0;
    for (int pass = 0; pass < 2 && count == 0; ++pass)
        for (int i = 0; i < legal_count && count < root_list_size - 1; ++i) {
            // Moves of the list that are no legal move here leave the choice open.
            const bool listed =
                std::find(search_moves, search_moves + search_move_count, legal[i]) != search_moves + search_move_count;
            if (pass == 1 || search_move_count == 0 || listed) list[count++] = legal[i];
        }
    list[count] = 0;
    count = tablebase_root_filter(list, count, multi_pv > 1);

    uint32_t tt_move = 0;
    zobrist_probe<false>(DYNAMIC->key, tt_move, [](zobrist_entry&) { return probe_miss; });
    for (int i = 0; i < count; ++i) {
        const uint32_t m = list[i];
        const int key = m == tt_move ? 1 << 20 : quiet(m) ? 0 : 8 * worth[victim_of(m)] - POSITION.board[move_from(m)];
        t.root[i] = {static_cast<uint16_t>(m), -infinite, key, 0, 0};
    }
    t.root_count = count;
    std::stable_sort(t.root, t.root + count,
                     [](const root_entry& a, const root_entry& b) { return a.previous_score > b.previous_score; });
    for (int i = 0; i < count; ++i) t.root[i].previous_score = -infinite;
}

void sort_from(thread_state& t, int first) {
    std::stable_sort(t.root + first, t.root + t.root_count,
                     [](const root_entry& a, const root_entry& b) { return a.score > b.score; });
}

// One line at one depth in an aspiration window around its last score, widened by half again on each failure.
template <Color Us>
int aspiration(thread_state& t, int depth) {
    const modern_parameters& p = MODERN;
    const int previous = t.root[t.line].previous_score;
    int delta = p.aspiration_delta;
    int alpha = -infinite, beta = infinite;
    if (depth >= p.aspiration_depth && previous > -score_mate_zone && previous < score_mate_zone) {
        alpha = std::max(previous - delta, -infinite);
        beta = std::min(previous + delta, infinite);
    }
    for (;;) {
        for (int i = t.line; i < t.root_count; ++i) t.root[i].score = -infinite;
        const int v = search<Us, node_type::root>(t, alpha, beta, depth, false);
        sort_from(t, t.line);
        if (v <= alpha && alpha > -infinite) {
            if (t.line == 0 && inner_report_due()) LISTENER->best_line(clock_() - CLOCK_UCI, alpha, alpha, beta);
            beta = (alpha + beta) / 2;
            alpha = std::max(v - delta, -infinite);
        } else if (v >= beta && beta < infinite) {
            beta = std::min(v + delta, infinite);
        } else {
            return v;
        }
        delta += delta / 2;
    }
}

// The soft time rule after an iteration: the target's base share, longer while the best move changes, while
// it takes a small share of the nodes and while the score falls. The hard limit is the polls'.
void time_rule(const thread_state& t, int32_t score, int64_t thinking) {
    const modern_parameters& p = MODERN;
    if (thinking < 0 || TIME_DESIRED >= time_unbounded || t.depth < 4) return;
    double soft = static_cast<double>(TIME_DESIRED) * p.time_base / 100.0;
    soft *= 1.0 + SIGNALS.best_changes * p.time_change / 100.0;
    if (p.time_share) {
        const double share =
            static_cast<double>(t.root[0].nodes) / static_cast<double>(std::max<uint64_t>(node_count(), 1));
        soft *= std::max(0.5, (p.time_share_at / 100.0 - share) * p.time_share / 100.0);
    }
    if (p.time_fall && SIGNALS.scored) {
        const double fall = std::max(0, SIGNALS.last_score - score) / 10.0;
        soft *= std::min(1.0 + fall * p.time_fall / 100.0, p.time_fall_max / 100.0);
    }
    if (t.root_count == 1) soft /= 8;
    if (static_cast<double>(thinking) >= soft) search_halt(halt_ordinary);
}

template <Color Us>
void iterate(thread_state& t) {
    const int lines = std::min(std::max(multi_pv, strength_lines()), t.root_count);
    root_line_count = lines;
    for (int line = 0; line < lines; ++line) root_lines[line] = {0, -30000, 0, 0};
    SIGNALS = {};
    for (int depth = 1; depth <= depth_maximum; ++depth) {
        t.depth = depth;
        SIGNALS.best_changes /= 2;
        for (int i = 0; i < t.root_count; ++i) t.root[i].previous_score = t.root[i].score;
        for (t.line = 0; t.line < lines; ++t.line) {
            const int v = aspiration<Us>(t, depth);
            const root_entry& e = t.root[t.line];
            root_lines[t.line] = {e.move, v, 2 * depth, e.seldepth};
        }
        if (lines > 1) {
            // Best first, by the endgame tables' rank before the score; the best line gives the best move.
            std::stable_sort(root_lines, root_lines + lines, [](const root_line& a, const root_line& b) {
                const int32_t rank_a = tablebase_root_rank(a.move), rank_b = tablebase_root_rank(b.move);
                return rank_a != rank_b ? rank_a > rank_b : a.value > b.value;
            });
            if (root_lines[0].move != static_cast<uint32_t>(root_move)) ponder_move = 0;
            root_move = static_cast<int32_t>(root_lines[0].move);
            root_value = root_lines[0].value;
            if (multi_pv > 1) LISTENER->lines_report(clock_() - CLOCK_UCI);
        }
        root_hole = root_completed = 2 * depth;
        if (t.pv_length[0] > 1 && t.pv[0][0] == static_cast<uint16_t>(root_move)) ponder_move = t.pv[0][1];
        if (multi_pv == 1) LISTENER->best_line(clock_() - CLOCK_UCI, -infinite, root_value, infinite);
        strength_iteration_end();
        const int64_t thinking = iteration_limits_poll(2 * depth);
        if (thread_number == 0) {
            time_rule(t, root_value, thinking);
            LISTENER->poll_input();
        }
        SIGNALS.last_score = root_value;
        SIGNALS.scored = true;
    }
}

template <Color Us>
void root_search_of() {
    thread_state& t = thread_state_here();
    t.stack_clear();
    t.line = 0;
    t.null_verify_ply = 0;
    valuation(valuation_lowest, valuation_highest, 0);
    root_moves_fill<Us>(t);
    if (t.root_count == 0) {
        const bool in_check = king_attacked<Us>();
        root_move = 0;
        root_value = in_check ? -score_mate : score_draw;
        root_hole = 0;
        return;
    }
    // Stopped before any move had a score, the first in the order still answers.
    root_move = t.root[0].move;
    iterate<Us>(t);
}

}  // namespace

void root_best_found(thread_state& t, int index, int value, int alpha, int beta) {
    if (t.line != 0) return;
    const uint32_t move = t.root[index].move;
    if (move != static_cast<uint32_t>(root_move)) {
        ponder_move = 0;
        if (t.depth > 1) SIGNALS.best_changes += 1;
    }
    root_move = static_cast<int32_t>(move);
    root_value = value;
    root_hole = 2 * t.depth;
    // The first move's score comes again at the iteration's end; a later move that beats it is news now.
    if (inner_report_due() && t.depth > 1 && (index > 0 || value >= beta))
        LISTENER->best_line(clock_() - CLOCK_UCI, alpha, value, beta);
}

void root_search() {
    if (POSITION.white_to_move)
        root_search_of<White>();
    else
        root_search_of<Black>();
}

}  // namespace velkoro::modern
