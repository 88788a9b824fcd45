// Micro-benchmarks of the board kernels: a make/unmake pair and the attack maps.
#include <benchmark/benchmark.h>

#include "board/attacks.h"
#include "board/make.h"
#include "board/position.h"
#include "protocol/engine.h"
#include "tools/benchmarks/bench_position.h"

namespace {

using namespace velkoro;

// A busy middlegame: both sides castled, pieces out, open lines.
void set_middlegame() {
    bench_position::set_fen("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 1");
}

void make_unmake_pair(benchmark::State& state) {
    set_middlegame();
    const uint16_t moves[] = {make_move(make_square(5, 2), make_square(7, 3)),   // Nf3-h4
                              make_move(make_square(6, 3), make_square(5, 5)),   // Bg4xf6
                              make_move(make_square(4, 1), make_square(4, 2)),   // Qe2-e3
                              make_move(make_square(6, 0), make_square(7, 0))};  // Kg1-h1
    size_t i = 0;
    for (auto _ : state) {
        uint16_t move = moves[i++ & 3];
        do_white(game_board(), move);
        cancel_white(game_board(), move);
        benchmark::DoNotOptimize(game_board().current);
    }
}
BENCHMARK(make_unmake_pair);

void attack_maps(benchmark::State& state) {
    set_middlegame();
    for (auto _ : state) benchmark::DoNotOptimize(mobility(game_board()));
}
BENCHMARK(attack_maps);

}  // namespace
