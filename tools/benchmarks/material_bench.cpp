// Start-up cost of the material table and the king-and-pawn results.
#include <benchmark/benchmark.h>

#include "eval/king_pawn_table.h"
#include "eval/material.h"

namespace {

void material_table_build(benchmark::State& state) {
    for (auto _ : state) {
        velkoro::initialization_value();
        benchmark::DoNotOptimize(velkoro::MATERIAL[0]);
    }
}
BENCHMARK(material_table_build)->Unit(benchmark::kMillisecond);

void king_pawn_table_build(benchmark::State& state) {
    for (auto _ : state) {
        velkoro::king_pawn_initialization();
        benchmark::DoNotOptimize(velkoro::Korvel_white[0]);
    }
}
BENCHMARK(king_pawn_table_build)->Unit(benchmark::kMillisecond);

}  // namespace
