// The modern search's root: the legal root moves, iterative deepening, aspiration, the lines and the time rule.
#include "search/modern_root.h"

#include <algorithm>
#include <cmath>

#include "board/attacks.h"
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
#include "search/variation.h"
#include "search/worker.h"

namespace velkoro::modern {

namespace {

constexpr int infinite = score_mate;
constexpr int depth_maximum = ply_maximum - 8;

// A root that fails high or low, or finds a new best move inside an iteration, is reported once the search
// has run this long (or always in analysis): the interface then follows the score while it settles.
constexpr int64_t inner_report_after = 1000000;  // microseconds since go

bool inner_report_due(const search_worker& w) {
    const search_limits& l = w.limits;
    return l.lines == 1 && (l.analysis || clock_() - l.clock_uci >= inner_report_after);
}

// The legal moves of the root, as "go searchmoves" and the endgame tables leave them; the table move first,
// captures by the victim next.
template <Color Us>
void root_moves_fill(search_worker& w) {
    thread_state& t = w.modern;
    const search_limits& l = w.limits;
    const position_record& p = w.board.position;
    uint16_t legal[move_list_any_size];
    const int legal_count = legal_move_list<Us>(w.board, legal);
    uint32_t list[root_list_size];
    int count = 0;
    for (int pass = 0; pass < 2 && count == 0; ++pass)
        for (int i = 0; i < legal_count && count < root_list_size - 1; ++i) {
            // Moves of the list that are no legal move here leave the choice open.
            const bool listed = std::find(l.moves, l.moves + l.move_count, legal[i]) != l.moves + l.move_count;
            if (pass == 1 || l.move_count == 0 || listed) list[count++] = legal[i];
        }
    list[count] = 0;
    count = tablebase_root_filter(w.tablebase, list, count, l.lines > 1);

    uint32_t tt_move = 0;
    zobrist_probe<false>(w.table, ply(w), w.board.current->key, tt_move, [](zobrist_entry&) { return probe_miss; });
    for (int i = 0; i < count; ++i) {
        const uint32_t m = list[i];
        const int key = m == tt_move ? 1 << 20 : quiet(p, m) ? 0 : 8 * worth[victim_of(p, m)] - p.board[move_from(m)];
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
int aspiration(search_worker& w, int depth) {
    thread_state& t = w.modern;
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
        const int v = search<Us, node_type::root>(w, alpha, beta, depth, false);
        sort_from(t, t.line);
        if (v <= alpha && alpha > -infinite) {
            if (t.line == 0 && inner_report_due(w)) report_best_line(w, alpha, alpha, beta);
            // A stop in the re-search reports the bound that failed, not a score never found.
            if (t.line == 0) w.root.root_value = alpha, w.root.root_bound = -1;
            beta = (alpha + beta) / 2;
            alpha = std::max(v - delta, -infinite);
        } else if (v >= beta && beta < infinite) {
            beta = std::min(v + delta, infinite);
        } else {
            if (t.line == 0) w.root.root_bound = 0;
            return v;
        }
        delta += delta / 2;
    }
}

// The soft time rule after an iteration: the target's base share, longer while the best move changes, while
// it takes a small share of the nodes and while the score falls. The hard limit is the polls'.
void time_rule(search_worker& w, int32_t score, int64_t thinking) {
    const thread_state& t = w.modern;
    const modern_parameters& p = MODERN;
    const int64_t target = w.limits.time_desired;
    if (thinking < 0 || target >= time_unbounded || t.depth < 4) return;
    double soft = static_cast<double>(target) * p.time_base / 100.0;
    soft *= 1.0 + t.best_changes * p.time_change / 100.0;
    if (p.time_share) {
        const double share =
            static_cast<double>(t.root[0].nodes) / static_cast<double>(std::max<uint64_t>(node_count(w), 1));
        soft *= std::max(0.5, (p.time_share_at / 100.0 - share) * p.time_share / 100.0);
    }
    if (p.time_fall && t.scored) {
        const double fall = std::max(0, t.last_score - score) / 10.0;
        soft *= std::min(1.0 + fall * p.time_fall / 100.0, p.time_fall_max / 100.0);
    }
    if (t.root_count == 1) soft /= 8;
    if (static_cast<double>(thinking) >= soft) search_halt(w, halt_ordinary);
}

template <Color Us>
void iterate(search_worker& w) {
    thread_state& t = w.modern;
    root_state& r = w.root;
    const int lines = std::min(std::max(w.limits.lines, strength_lines(w.strength)), t.root_count);
    r.root_line_count = lines;
    for (int line = 0; line < lines; ++line) r.root_lines[line] = {0, -30000, 0, 0};
    t.best_changes = 0;
    t.scored = false;
    for (int depth = 1; depth <= depth_maximum; ++depth) {
        t.depth = depth;
        t.best_changes /= 2;
        for (int i = 0; i < t.root_count; ++i) t.root[i].previous_score = t.root[i].score;
        for (t.line = 0; t.line < lines; ++t.line) {
            const int v = aspiration<Us>(w, depth);
            const root_entry& e = t.root[t.line];
            r.root_lines[t.line] = {e.move, v, 2 * depth, e.seldepth};
        }
        if (lines > 1) {
            lines_ordered(w, lines);
            if (w.limits.lines > 1) report_lines(w);
        }
        r.root_hole = r.root_completed = 2 * depth;
        if (t.pv_length[0] > 1 && t.pv[0][0] == static_cast<uint16_t>(r.root_move)) r.ponder_move = t.pv[0][1];
        if (w.limits.lines == 1) report_best_line(w, -infinite, r.root_value, infinite);
        strength_iteration_end(w);
        const int64_t thinking = iteration_limits_poll(w, 2 * depth);
        if (w.thread_number == 0) {
            time_rule(w, r.root_value, thinking);
            w.listener->poll_input();
        }
        t.last_score = r.root_value;
        t.scored = true;
    }
}

template <Color Us>
void root_search_of(search_worker& w) {
    thread_state& t = w.modern;
    root_state& r = w.root;
    t.stack_clear();
    t.line = 0;
    t.null_verify_ply = 0;
    valuation(w.board, w.eval, valuation_lowest, valuation_highest, 0);
    root_moves_fill<Us>(w);
    if (t.root_count == 0) {
        r.root_move = 0;
        r.root_value = king_attacked<Us>(w.board.position) ? -score_mate : score_draw;
        r.root_bound = 0;
        r.root_hole = 0;
        return;
    }
    // Stopped before any move had a score, the first in the order still answers.
    r.root_move = t.root[0].move;
    iterate<Us>(w);
}

}  // namespace

void root_best_found(search_worker& w, int index, int value, int alpha, int beta) {
    thread_state& t = w.modern;
    root_state& r = w.root;
    if (t.line != 0) return;
    const uint32_t move = t.root[index].move;
    if (move != static_cast<uint32_t>(r.root_move)) {
        r.ponder_move = 0;
        if (t.depth > 1) t.best_changes += 1;
    }
    r.root_move = static_cast<int32_t>(move);
    r.root_value = value;
    r.root_bound = value >= beta ? 1 : 0;
    r.root_hole = 2 * t.depth;
    // The first move's score comes again at the iteration's end; a later move that beats it is news now.
    if (inner_report_due(w) && t.depth > 1 && (index > 0 || value >= beta)) report_best_line(w, alpha, value, beta);
}

void root_search(search_worker& w) {
    if (w.board.position.white_to_move)
        root_search_of<White>(w);
    else
        root_search_of<Black>(w);
}

}  // namespace velkoro::modern
