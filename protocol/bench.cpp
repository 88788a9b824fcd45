// The bench command: every position searched from a new game to a fixed depth, nodes counted quietly.
#include "protocol/bench.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/setup.h"
#include "protocol/limits.h"
#include "protocol/notation.h"
#include "protocol/position_command.h"
#include "protocol/report.h"
#include "protocol/uci.h"
#include "search/control.h"
#include "search/root.h"

namespace velkoro {

namespace {

constexpr const char* bench_positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/5pk1/6p1/3P4/2K5/6P1/8/8 b - - 0 40",
};

int requested_depth(const char* line) {
    const char* text = line + 5;
    while (*text == ' ') ++text;
    const int depth = atoi(text);
    return depth >= 1 && depth <= 60 ? depth : bench_depth_default;
}

}  // namespace

void bench(const char* line) {
    const int depth = requested_depth(line);
    char go_line[32];
    snprintf(go_line, sizeof go_line, "go depth %d", depth);
    uint64_t total = 0;
    int64_t searching = 0;  // the new-game clears are not part of the speed
    report_silent = true;
    int index = 0;
    for (const char* fen : bench_positions) {
        new_game_reset();
        char command[128];
        snprintf(command, sizeof command, "fen %s", fen);
        positional_initialization(command);
        search_initialization(go_line);
        const int64_t start = clock_();
        if (border_legitimate) search();
        searching += clock_() - start;
        const uint64_t nodes = node_count();
        total += nodes;
        char move_text[8];
        printf("bench %d %s: bestmove %s nodes %" PRIu64 "\n", ++index, fen,
               move_notation(static_cast<uint32_t>(root_move), move_text), nodes);
        fflush(stdout);
    }
    report_silent = false;
    const int64_t ms = searching / 1000;
    new_game_reset();
    printf("Nodes searched: %" PRIu64 "\n", total);
    printf("Nodes/second: %" PRIu64 "\n", ms > 0 ? total * 1000 / static_cast<uint64_t>(ms) : total * 1000);
    fflush(stdout);
}

}  // namespace velkoro
