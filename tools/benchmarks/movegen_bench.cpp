// Micro-benchmarks of the move generators and perft on a few positions.
#include <benchmark/benchmark.h>

#include "board/attacks.h"
#include "board/geometry.h"
#include "board/position.h"
#include "eval/king_pawn_table.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "eval/psqt.h"
#include "movegen/generators.h"
#include "movegen/perft.h"
#include "protocol/engine.h"
#include "tools/benchmarks/bench_position.h"

namespace {

using namespace velkoro;

// Times White's capture, quiet and evasion generators, the move validity test and perft on fixed
// positions. Each benchmark picks its position by the first range argument and sets it on the
// shared game board before the timed loop, so set-up stays out of the figures. The generators
// called are White's, so the FENs they are given have White to move.
constexpr const char* positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
};
// Same order as the positions above, since one index reads both; a new position needs a name here
// and a wider range below.
constexpr const char* position_names[] = {"start", "kiwipete", "middlegame"};
// White to move and in check: a slider check with blocks and a double check.
constexpr const char* checks[] = {
    "3Q4/k7/8/8/1b6/P7/2P5/RN2K3 w - - 0 1",
    "r3k2r/p1pp1pb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBqPPP/R3K2R w KQkq - 0 1",
};

using bench_position::set_fen;

void captures(benchmark::State& state) {
    set_fen(positions[state.range(0)]);
    state.SetLabel(position_names[state.range(0)]);
    move_entry list[move_list_size];
    for (auto _ : state) benchmark::DoNotOptimize(capture_white(game_board(), list, game_board().position.bitboard[8]));
}

void quiets(benchmark::State& state) {
    set_fen(positions[state.range(0)]);
    state.SetLabel(position_names[state.range(0)]);
    move_entry list[move_list_size];
    for (auto _ : state) benchmark::DoNotOptimize(ordinary_white(game_board(), engine_worker().moves, list));
}

void evasions(benchmark::State& state) {
    set_fen(checks[state.range(0)]);
    move_entry list[move_list_size];
    for (auto _ : state) benchmark::DoNotOptimize(evasion_white(game_board(), list, ~bitboard{0}));
}

// Every code of a list of moves of the position, valid and not, through the validity test.
void validity(benchmark::State& state) {
    set_fen(positions[state.range(0)]);
    state.SetLabel(position_names[state.range(0)]);
    move_entry list[move_list_size];
    // capture_white returns the end of what it wrote and ordinary_white goes on from there, giving
    // one list with the captures first.
    ordinary_white(game_board(), engine_worker().moves,
                   capture_white(game_board(), list, game_board().position.bitboard[8]));
    // One iteration walks the whole list up to its zero entry with two tests per move, so the time
    // is per list, not per test.
    for (auto _ : state)
        for (const move_entry* entry = list; *entry; ++entry) {
            benchmark::DoNotOptimize(ensure_white(game_board(), *entry & move_code_mask));
            // Flips bits 0 and 6 to get a code other than the listed one: 0x123 becomes 0x162.
            benchmark::DoNotOptimize(ensure_white(game_board(), (*entry ^ 0x41) & move_code_mask));
        }
}

void perft_nodes(benchmark::State& state) {
    set_fen(positions[state.range(0)]);
    state.SetLabel(position_names[state.range(0)]);
    uint64_t nodes = 0;
    for (auto _ : state) nodes += perft(game_board(), static_cast<int>(state.range(1)));
    state.counters["nodes_per_second"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}

BENCHMARK(captures)->DenseRange(0, 2);
BENCHMARK(quiets)->DenseRange(0, 2);
BENCHMARK(evasions)->DenseRange(0, 1);
BENCHMARK(validity)->DenseRange(0, 2);
// The first argument is the position, the second the depth: start to depth 4, kiwipete to depth 3.
BENCHMARK(perft_nodes)->Args({0, 4})->Args({1, 3})->Unit(benchmark::kMillisecond);

}  // namespace
