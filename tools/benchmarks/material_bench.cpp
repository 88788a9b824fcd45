// Start-up cost of the material table and the king-and-pawn results, and the king-and-pawn evaluation itself.
#include <benchmark/benchmark.h>

#include "board/position.h"
#include "eval/king_pawn.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "eval/state.h"
#include "protocol/engine.h"
#include "tools/benchmarks/bench_position.h"

namespace {

using namespace velkoro;

void material_table_build(benchmark::State& state) {
    for (auto _ : state) {
        initialization_value();
        benchmark::DoNotOptimize(MATERIAL[0]);
    }
}
BENCHMARK(material_table_build)->Unit(benchmark::kMillisecond);

void king_pawn_table_build(benchmark::State& state) {
    for (auto _ : state) {
        king_pawn_initialization();
        benchmark::DoNotOptimize(Korvel_white[0]);
    }
}
BENCHMARK(king_pawn_table_build)->Unit(benchmark::kMillisecond);

// Kings and pawns on record 1 after a zeroed record 0.
void put(const char* fen) {
    bench_position::set_fen(fen);
    bench_position::to_record_one();
}

// One call with the pawn entry already in the hash: the runner scan, the scaling and the attack fields.
void king_pawn_evaluation(benchmark::State& state) {
    const bool single = state.range(0) == 1;
    put(single ? "8/7k/8/8/8/8/4P3/4K3 w - - 0 1" : "8/6k1/8/2P5/8/8/5p2/1K6 w - - 0 1");
    const material_entry& m = MATERIAL[material_signature(game_board().current->material)];
    game_board().current->material_flags = m.flags;
    pawn_zobrist_entry* entry = &engine_worker().eval.pawn_zobrist[game_board().current->pawn_key & pawn_zobrist_mask];
    for (auto _ : state) {
        king_pawn_white(game_board(), m.value, m.sengo, entry);
        benchmark::DoNotOptimize(game_board().current->valuation_score);
    }
}
BENCHMARK(king_pawn_evaluation)->Arg(1)->Arg(2);

}  // namespace
