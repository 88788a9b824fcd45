// Search reports as info lines: the lines with their principal variation, the status line and the best move.
#include "protocol/report.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "board/position.h"
#include "movegen/generators.h"
#include "protocol/limits.h"
#include "protocol/notation.h"
#include "protocol/options.h"
#include "protocol/wdl.h"
#include "search/control.h"
#include "search/conventions.h"
#include "search/root.h"
#include "search/tablebase.h"
#include "search/transposition.h"
#include "search/variation.h"
#include "search/worker.h"

namespace velkoro {

// Formats what a search has found into UCI lines on standard output. Times arrive in microseconds
// since go and are printed in milliseconds. SEND and MOMENT carry the state between status lines:
// reports_start sets them before a search, status_line_when_due compares against SEND, and notify
// measures the load since both and moves them on. The other printers keep nothing between calls.
bool report_silent = false;

namespace {

int64_t SEND = 0;    // time since go of the last status line
int64_t MOMENT = 0;  // process CPU time then

// Divides before multiplying, so the product cannot overflow on large counts but the rate is a
// multiple of 1000: 2999 nodes in 2 ms give 1499 * 1000 = 1499000. Fewer nodes than milliseconds
// give 0.
int64_t nodes_per_second(uint64_t nodes, int64_t ms) {
    return ms <= 0 ? 0 : static_cast<int64_t>(nodes / static_cast<uint64_t>(ms)) * 1000;
}

// " tbhits N" while tables are loaded, else nothing.
const char* tablebase_hits_text(char* text, size_t size) {
    // Emptied first because callers pass the buffer straight to a %s, which must add nothing when
    // no tables are loaded.
    text[0] = '\0';
    if (tablebase_largest() > 0)
        snprintf(text, size, " tbhits %" PRIu64, tablebase_hits.load(std::memory_order_relaxed));
    return text;
}

}  // namespace

// Converts plies to moves, keeping the sign of the side that mates: 29999 gives (30001 - 29999) /
// 2 = mate 1, 29997 gives mate 2, and -29998 gives (-30000 + 29998) / 2 = mate -1.
char* cp_mate(int32_t score, char* buffer) {
    if (score > 28976)
        snprintf(buffer, 64, "mate %d", (30001 - score) / 2);
    else if (score < -28976)
        snprintf(buffer, 64, "mate %d", (-30000 - score) / 2);
    else
        snprintf(buffer, 64, "cp %d", score);
    return buffer;
}

void print_line(const line_report& r) {
    if (report_silent) return;
    const int64_t ms = r.since_go / 1000;
    const int64_t nps = nodes_per_second(r.nodes, ms);
    char wdl[48] = "";
    if (show_wdl) {
        // The tables know the result for certain; the model only guesses it from the score.
        const wdl_rates rates =
            r.outcome == tablebase_failed ? wdl_of(r.value, board_material(*r.root)) : wdl_certain(r.outcome);
        snprintf(wdl, sizeof wdl, " wdl %d %d %d", rates.win, rates.draw, rates.loss);
    }
    char pv[2048] = "";
    size_t used = 0;
    for (int i = 0; i < r.length; ++i) {
        char move_text[8];
        used += snprintf(pv + used, sizeof pv - used, "%s %s", i == 0 ? " pv" : "", move_notation(r.pv[i], move_text));
    }
    char line_number[24] = "";
    if (r.multipv) snprintf(line_number, sizeof line_number, " multipv %d", r.multipv);
    // A value on the edge of the window counts as a bound, not as exact; alpha is tested first.
    const char* bound = r.value <= r.alpha ? " upperbound" : r.value >= r.beta ? " lowerbound" : "";
    char score[64], hits[40];
    // The depth is kept in half-plies, so 24 prints as 12.
    printf("info depth %d seldepth %d%s score %s%s%s time %" PRId64 " nodes %" PRIu64 " nps %" PRId64
           " hashfull %d%s%s\n",
           r.depth / 2, r.seldepth, line_number, cp_mate(r.value, score), bound, wdl, ms, r.nodes, nps, r.hashfull,
           tablebase_hits_text(hits, sizeof hits), pv);
    fflush(stdout);
}

// Without this, a SEND left at 30 s by an earlier search would hold back status lines until 31 s
// into the next.
void reports_start() {
    SEND = 0;
    MOMENT = process_clock();
}

void status_line_when_due(const search_worker& w, int64_t elapsed) {
    if (elapsed - SEND > 1000000) notify(w, elapsed);
}

void notify(const search_worker& w, int64_t elapsed) {
    const uint64_t nodes = nodes_searched(w);
    const int64_t ms = elapsed / 1000;
    const int64_t nps = nodes_per_second(nodes, ms);
    const int64_t now = process_clock();
    // Zero when called twice at the same elapsed time, hence the guard on the division below. With
    // 4 processors, 2 s of CPU time over a 1 s span gives 500.
    const int64_t span = elapsed - SEND;
    // The share of the machine's processors used since the last status line, in thousandths.
    const double load = span > 0 ? static_cast<double>(now - MOMENT) /
                                       (static_cast<double>(numCPU) * static_cast<double>(span)) * 1000.0
                                 : 0.0;
    if (!report_silent) {
        char hits[40];
        printf("info time %" PRId64 " nodes %" PRIu64 " nps %" PRId64 " hashfull %d%s cpuload %u\n", ms, nodes, nps,
               hash_full(w.table), tablebase_hits_text(hits, sizeof hits),
               static_cast<unsigned>(load > 1000 ? 1000 : load));
        fflush(stdout);
    }
    // Moved on even when silent; otherwise the line would stay due at every later check.
    SEND = elapsed;
    MOMENT = now;
}

void depth_line(int depth) {
    if (report_silent) return;
    // Printed as passed, whereas print_line halves its depth.
    printf("info depth %d\n", depth);
    fflush(stdout);
}

void current_move_line(uint32_t move, int number) {
    if (report_silent) return;
    char text[8];
    printf("info currmove %s currmovenumber %d\n", move_notation(move, text), number);
    fflush(stdout);
}

void print_best_move(uint32_t move, uint32_t reply) {
    if (report_silent) return;
    char best[8], ponder[8];
    if (move == 0)
        printf("bestmove 0000\n");
    else if (reply == 0)
        printf("bestmove %s\n", move_notation(move, best));
    else
        printf("bestmove %s ponder %s\n", move_notation(move, best), move_notation(reply, ponder));
    fflush(stdout);
}

}  // namespace velkoro
