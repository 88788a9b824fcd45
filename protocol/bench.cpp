// The bench command: every position searched from a new game to a fixed depth, nodes counted quietly.
#include "protocol/bench.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "board/setup.h"
#include "protocol/engine.h"
#include "protocol/notation.h"
#include "protocol/number.h"
#include "protocol/options.h"
#include "protocol/position_command.h"
#include "protocol/report.h"
#include "protocol/uci.h"
#include "search/control.h"
#include "search/limits.h"
#include "search/request.h"
#include "search/threads.h"
#include "search/transposition.h"

namespace velkoro {

namespace {

// Openings, middlegames from games, endgames with pawns, sides in check, promotions and a few mates, so that
// the count passes through every node kind and evaluation term.
constexpr const char* bench_positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "1rbqkbnr/pppnpp1p/6p1/3p4/Q7/P1P4P/1P1PPPP1/RNB1KBNR w KQk - 0 5",
    "rnbqkbnr/ppp2p2/6pp/3pp3/3P4/2P4N/PP2PPPP/RNBQKB1R w KQkq - 0 5",
    "rnb1kbnr/ppppq2p/8/4ppp1/2P5/PP3P2/3PP1PP/RNBQKBNR w KQkq - 0 5",
    "r1bqkbnr/ppp1pppB/3p4/2n4p/8/4P3/PPPP1PPP/RNBQK1NR w KQkq - 4 5",
    "1r1r2k1/pbp1bpp1/p1n1p2p/3q4/1PN5/P2PBN2/2PQ1PPP/1R3RK1 w - - 3 10",
    "r2qk2r/2pp1p2/1pn1pn1p/p5p1/PbPP4/R5PN/2P1PPBP/2BQ1RK1 w kq - 2 9",
    "r2q1rk1/p5bp/p1p2ppn/3pp3/3PP1b1/2NQ1NP1/PPP2P1P/R1B1R1K1 b - - 2 9",
    "rnb1kb1r/1p2pppp/3qn3/p1pp4/7P/4PNR1/PPPPN1P1/R1BQKB2 w Qk - 0 9",
    "2rq1rk1/1ppp2pp/4pb1n/5pn1/1PP5/1R1P1N1P/P3PPP1/2BQKB1R w K - 1 9",
    "2kr1b2/ppp1pp2/2n2n2/2q4r/2N1P2p/2BP1N1R/PP3P2/R2QK3 w Q - 2 12",
    "r1b1kb1r/2p1npp1/p2p3p/1p2p3/4P2q/1P1P1P2/PB1PNNPP/1R1Q1RK1 b kq - 1 9",
    "r2q1rk1/p1pp1ppp/bpn1p3/4P3/PbPP4/2N3P1/1P3PBP/R1BQK2R w K - 3 9",
    "rn2kb1r/1bpp4/pp4p1/4qp1p/1PN5/2P2P2/P1Q1P1PP/R1B1KB1R b KQkq - 1 10",
    "r1bq1rk1/1pp1bpp1/p4n1p/3Pp3/4P3/2NBB2P/PP3PP1/R2Q1RK1 b - - 0 13",
    "3qkbr1/1b2pp2/1pnp4/1N4pp/3PP3/P1Q5/1PP2PPP/2R2RK1 b - - 0 13",
    "r4rk1/1bppqnpp/1p3p2/pN2n3/Q5PP/2P2P2/PP2P1B1/R1B1K2R b KQ - 1 10",
    "2kr4/p1p1bppp/b7/2P1PnP1/1B6/2r2N2/P2N1P1P/R3K1R1 b - - 1 15",
    "r4rk1/p1p1npbp/b3q1p1/p2pP3/5P2/2P1B3/PPN2NPP/R2Q1RK1 w - - 3 12",
    "r3r3/2p4k/1p1p1n1q/pR2p1R1/P1P1P1QB/2P3P1/6BP/6K1 w - - 1 28",
    "5rk1/1pnpb1pp/2p5/2P1P3/1P3P2/4B2P/1R3P2/rB3RK1 b - - 6 28",
    "3r2k1/3r1npp/1pq5/3p1pP1/p1pQ1P1P/2P1R3/1P2P1B1/3R1K2 w - - 0 27",
    "2brn1k1/1pp3p1/7p/P1bP4/4P1P1/2NB4/4K1PB/1R6 b - - 0 27",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/5pk1/6p1/3P4/2K5/6P1/8/8 b - - 0 40",
    "8/R4pp1/4pk1p/p1r5/2P2P1P/3P1K2/5P2/8 b - - 4 38",
    "8/r4k2/3R2pp/5p2/8/6PP/5PK1/8 b - - 1 37",
    "8/6p1/1p1k4/p1p4P/2P5/2K5/3P2P1/3b4 w - - 4 42",
    "8/2R2p1p/4k1p1/B3PnP1/8/P7/5r1P/3K4 w - - 1 30",
    "2k5/1pR4p/8/P7/8/6P1/5PK1/8 b - - 0 46",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "5k2/5p2/4p2p/4P3/5P1P/2q5/1p4K1/6R1 w - - 0 44",
    "8/8/p3kb2/8/5P2/K7/1rp5/2R5 w - - 2 46",
    "7R/6p1/4p1k1/4BP2/4P3/r2P4/4KP1p/7r b - - 0 44",
    "r1bqk2r/ppp1pp2/2np1N2/8/6p1/P1N1b3/1PPPPPP1/R1BQKB2 b Qkq - 0 6",
    "r4rk1/5pbp/1pn3p1/3np3/3P4/2P2N1P/P3qPP1/R1B1KB1R w KQ - 0 16",
    "r1b1k1nr/p2n1ppp/2pqp3/1p6/1P4Pb/4NP1N/P1QPP3/1RB1KB1R w Kkq - 0 10",
    "r7/1p2k2p/2p1p1bP/bpR4p/3P1P2/P3PN2/1P1KN3/8 w - - 4 35",
    "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1",
    "r5k1/5ppp/8/8/8/8/2R2PPP/2R3K1 w - - 0 1",
    "8/8/8/8/6pk/1K2n3/8/5q2 b - - 1 77",
    "8/2k5/5KP1/8/R7/8/8/8 w - - 1 68",
};

// The number after "bench" (what follows it, as some testing frameworks send, is ignored), else the default.
int requested_depth(const char* line) {
    const int64_t depth = leading_number(line + 5).value_or(0);
    return depth >= 1 && depth <= 60 ? static_cast<int>(depth) : bench_depth_default;
}

}  // namespace

void bench(const char* line) {
    search_worker& w = engine_worker();
    search_shared& shared = engine_shared();
    // The signature is that of the default table and one line searched, whatever the options say.
    const search_request request{.depth = requested_depth(line), .lines = 1};
    uint64_t total = 0;
    int64_t searching = 0;  // the new-game clears are not part of the speed
    report_silent = true;
    const bool own_table = HASH != hash_default && shared.table.resize(hash_default);
    shared.helpers_enabled = false;
    // Input waits until the bench is done: a line sent meanwhile is handled after it, not dropped.
    search_listener* const listener = w.listener;
    w.listener = &silent_listener();
    int index = 0;
    for (const char* fen : bench_positions) {
        new_game_reset();
        position_set_fen(fen);
        shared.table.ready();  // the new game's clearing of the table is no part of the speed either
        const int64_t start = clock_();
        const search_outcome outcome = w.board.border_legitimate ? search(w, request) : search_outcome{0, 0, 0, 0, 0};
        searching += clock_() - start;
        total += outcome.nodes;
        char move_text[8];
        printf("bench %d %s: bestmove %s nodes %" PRIu64 "\n", ++index, fen, move_notation(outcome.move, move_text),
               outcome.nodes);
        fflush(stdout);
    }
    report_silent = false;
    if (own_table && !shared.table.resize(HASH)) HASH = hash_default;
    w.table = shared.table.view();
    w.listener = listener;
    shared.helpers_enabled = true;
    const int64_t ms = searching / 1000;
    new_game_reset();
    printf("Nodes searched: %" PRIu64 "\n", total);
    printf("Nodes/second: %" PRIu64 "\n", ms > 0 ? total * 1000 / static_cast<uint64_t>(ms) : total * 1000);
    fflush(stdout);
}

}  // namespace velkoro
