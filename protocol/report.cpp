// Search reports: the principal variation walked through the PV table, the status line and the best move.
#include "protocol/report.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "board/make.h"
#include "board/position.h"
#include "eval/evaluation.h"
#include "movegen/generators.h"
#include "protocol/limits.h"
#include "protocol/notation.h"
#include "protocol/options.h"
#include "search/conventions.h"
#include "search/root.h"
#include "search/transposition.h"

namespace velkoro {

int32_t ponder_move = 0;
bool report_silent = false;

uint64_t node_count() { return move_white_number + move_black_number + move_null_number; }

char* cp_mate(int32_t score, char* buffer) {
    if (score > 28976)
        snprintf(buffer, 64, "mate %d", (30001 - score) / 2);
    else if (score < -28976)
        snprintf(buffer, 64, "mate %d", (-30000 - score) / 2);
    else
        snprintf(buffer, 64, "cp %d", score);
    return buffer;
}

namespace {

int64_t nodes_per_second(uint64_t nodes, int64_t ms) {
    return ms <= 0 ? 0 : static_cast<int64_t>(nodes / static_cast<uint64_t>(ms)) * 1000;
}

// Consecutive records from the root on that a search has reached.
int selective_depth() {
    int depth = 0;
    for (int i = 1; i < dynamic_capacity && dynamic_initial[i].key != 0; ++i) ++depth;
    return depth;
}

// Makes a move of the side to move without counting it as a node or letting it poll.
bool make_quietly(uint32_t move) {
    const uint16_t code = static_cast<uint16_t>(move & move_code_mask);
    const bool white = POSITION.white_to_move;
    if (white) {
        if (move_white_number & 0xfff) --move_white_number;
        do_white(code);
    } else {
        if (move_black_number & 0xfff) --move_black_number;
        do_black(code);
    }
    valuation(valuation_lowest, valuation_highest, 0);
    // A stored move is only a pseudo-legal one; never show one that leaves the mover's king attacked.
    return white ? DYNAMIC->white_in_check == 0 : DYNAMIC->black_in_check == 0;
}

uint32_t pv_table_move(uint64_t key) {
    const zobrist_pv_entry* bucket = list_zobrist_pv + (key & 0xfffc);
    for (int i = 0; i < 4; ++i)
        if (bucket[i].key == key) return bucket[i].move;
    return 0;
}

bool valid_here(uint32_t move) { return POSITION.white_to_move ? ensure_white(move) : ensure_black(move); }

// Appends the moves of the principal variation after root_move, as far as the PV table knows them.
void walk_variation(char* text, size_t size) {
    uint64_t seen[pv_length_maximum + 2];
    int seen_count = 0;
    seen[seen_count++] = DYNAMIC->key;
    make_quietly(static_cast<uint32_t>(root_move));
    for (int i = 1; seen_count < pv_length_maximum + 2; ++i) {
        const uint64_t key = DYNAMIC->key;
        bool repeated = false;
        for (int k = 0; k < seen_count; ++k) repeated |= seen[k] == key;
        if (repeated) break;
        seen[seen_count++] = key;
        const uint32_t next = pv_table_move(key);
        if (next == 0 || !valid_here(next) || i + 1 > pv_length_maximum) break;
        if (!make_quietly(next)) break;
        char move_text[8];
        const size_t used = strlen(text);
        snprintf(text + used, size - used, "%s ", move_notation(next, move_text));
        if (i + 1 == 2) ponder_move = static_cast<int32_t>(next & move_code_mask);
    }
    unwind_to_root();
}

}  // namespace

void information(int64_t elapsed, int32_t alpha, int32_t value, int32_t beta) {
    if (report_silent) return;
    const uint64_t nodes = node_count();
    const int64_t ms = elapsed / 1000;
    const int64_t nps = nodes_per_second(nodes, ms);
    const int seldepth = selective_depth();

    char pv[2048];
    char move_text[8];
    snprintf(pv, sizeof pv, "%s ", move_notation(static_cast<uint32_t>(root_move), move_text));
    if (root_move != 0) walk_variation(pv, sizeof pv);
    pv[strlen(pv) - 1] = '\0';

    const char* bound = value <= alpha ? "upperbound" : value >= beta ? "lowerbound" : "";
    char score[64];
    printf("info depth %d seldepth %d score %s %s time %" PRId64 " nodes %" PRIu64 " nps %" PRId64 " pv %s",
           root_hole / 2, seldepth, cp_mate(value, score), bound, ms, nodes, nps, pv);
    if (FIRST_TIME && elapsed > 200000) {
        const double load =
            1000.0 / (static_cast<double>(elapsed) * numCPU) * static_cast<double>(process_clock() - MOMENT);
        printf(" cpuload %u", static_cast<unsigned>(load));
        FIRST_TIME = 0;
    }
    printf("\n");
    fflush(stdout);
}

void notify(int64_t elapsed) {
    const uint64_t nodes = node_count();
    const int64_t ms = elapsed / 1000;
    const int64_t nps = nodes_per_second(nodes, ms);
    const int64_t now = process_clock();
    const int64_t span = elapsed - SEND;
    const double load = span > 0 ? static_cast<double>(now - MOMENT) /
                                       (static_cast<double>(numCPU) * static_cast<double>(span)) * 1000.0
                                 : 0.0;
    if (!report_silent) {
        printf("info time %" PRId64 " nodes %" PRIu64 " nps %" PRId64 " cpuload %u\n", ms, nodes, nps,
               static_cast<unsigned>(load));
        fflush(stdout);
    }
    SEND = elapsed;
    MOMENT = now;
}

void output_best_move() {
    if (report_silent) return;
    char best[8], ponder[8];
    if (root_move == 0)
        printf("bestmove NULL\n");
    else
        printf("bestmove %s ponder %s\n", move_notation(static_cast<uint32_t>(root_move), best),
               move_notation(static_cast<uint32_t>(ponder_move), ponder));
    fflush(stdout);
}

}  // namespace velkoro
