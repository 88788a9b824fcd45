// The walk of a principal variation through the PV table.
#include "search/variation.h"

#include <algorithm>

#include "board/make.h"
#include "movegen/generators.h"
#include "movegen/legal.h"
#include "search/control.h"
#include "search/draw.h"
#include "search/root.h"
#include "search/tablebase.h"
#include "search/transposition.h"
#include "search/worker.h"

namespace velkoro {

namespace {

// Makes a move of the side to move unless it leaves the mover's king attacked (a stored move is only a
// pseudo-legal one).
bool make_checked(board_state& b, uint32_t move) {
    const uint16_t code = static_cast<uint16_t>(move & move_code_mask);
    return b.position.white_to_move ? make_legal<White>(b, code) : make_legal<Black>(b, code);
}

uint32_t pv_table_move(const table_view& t, uint64_t key) {
    const table_slot* bucket = pv_bucket_of(t, key);
    for (int i = 0; i < zobrist_bucket; ++i) {
        const zobrist_pv_entry e = pv_entry_read(bucket[i]);
        if (e.key == key) return e.move;
    }
    return 0;
}

bool valid_here(const board_state& b, uint32_t move) {
    return b.position.white_to_move ? ensure_white(b, move) : ensure_black(b, move);
}

}  // namespace

int principal_variation(search_worker& w, uint32_t first, uint16_t* moves) {
    board_state& b = w.board;
    // The walk writes the records after the root, which the search it interrupts reads as its own (a child's best
    // move after an iterative deepening, say): they go back as they were, so that a printed line changes nothing.
    static_assert(pv_length_maximum + 2 <= dynamic_capacity);
    dynamic_record* const after_root = b.current + 1;
    const int kept =
        std::min<int>(pv_length_maximum + 1, static_cast<int>(b.dynamic_initial + dynamic_capacity - after_root));
    dynamic_record records[pv_length_maximum + 1];
    std::copy_n(after_root, kept, records);
    const uint64_t made_white = b.move_white_number, made_black = b.move_black_number;
    int count = 0;
    moves[count++] = static_cast<uint16_t>(first & move_code_mask);
    make_checked(b, first);
    for (int i = 1; i < pv_length_maximum && !draw_tests(b); ++i) {
        const uint32_t next = pv_table_move(w.table, b.current->key);
        if (next == 0 || !valid_here(b, next)) break;
        if (!make_checked(b, next)) break;
        moves[count++] = static_cast<uint16_t>(next & move_code_mask);
        if (i == 1 && first == static_cast<uint32_t>(w.root.root_move))
            w.root.ponder_move = static_cast<int32_t>(next & move_code_mask);
    }
    moves_taken_back(w);
    std::copy_n(records, kept, after_root);
    b.move_white_number = made_white, b.move_black_number = made_black;
    return count;
}

namespace {

// One line to the listener: the line from `move`, found at `depth` half-plies, its score in the window (alpha,
// beta); the line's number among several, or 0 when the root searches one.
void report(search_worker& w, uint32_t move, int depth, int seldepth, int multipv, int32_t alpha, int32_t value,
            int32_t beta) {
    line_report r;
    r.since_go = clock_() - w.limits.clock_uci;
    r.nodes = nodes_searched(w);
    // In the endgame tables the line's true result is shown, exact, unless the search proved a mate (which keeps
    // its bound).
    r.outcome = tablebase_root_outcome(w.tablebase, move);
    if (r.outcome != tablebase_failed) {
        const int32_t known = tablebase_root_value(w.tablebase, move, value);
        if (known != value || (value < score_mate_zone && value > -score_mate_zone)) {
            value = known;
            alpha = -32767;
            beta = 32767;
        }
    }
    r.depth = depth;
    r.seldepth = seldepth;
    r.multipv = multipv;
    r.alpha = alpha, r.value = value, r.beta = beta;
    r.root = &w.board.position;
    r.length = move ? principal_variation(w, move, r.pv) : 0;
    r.hashfull = hash_full(w.table);
    w.listener->line(r);
}

}  // namespace

void report_best_line(search_worker& w, int32_t alpha, int32_t value, int32_t beta) {
    if (!w.listener->wants_lines()) return;
    report(w, static_cast<uint32_t>(w.root.root_move), w.root.root_hole, selective_depth(w), 0, alpha, value, beta);
}

void report_lines(search_worker& w) {
    if (!w.listener->wants_lines()) return;
    // A level may weigh more lines than were asked for; those stay unreported.
    for (int i = 0; i < w.root.root_line_count && i < w.limits.lines; ++i) {
        const root_line& line = w.root.root_lines[i];
        report(w, line.move, line.depth, line.seldepth, i + 1, -32767, line.value, 32767);
    }
}

void report_end(search_worker& w) {
    if (w.limits.lines > 1 && w.root.root_line_count > 0)
        report_lines(w);
    else
        // A search stopped in an aspiration re-search knows its score only as the bound that failed: the last
        // line says so, as the lines before it did.
        report_best_line(w, w.root.root_bound < 0 ? w.root.root_value : -32767, w.root.root_value,
                         w.root.root_bound > 0 ? w.root.root_value : 32767);
    w.listener->best_move(static_cast<uint32_t>(w.root.root_move), static_cast<uint32_t>(w.root.ponder_move));
}

}  // namespace velkoro
