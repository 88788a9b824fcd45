// Start-up cost of the material table and the king-and-pawn results, and the king-and-pawn evaluation itself.
#include <benchmark/benchmark.h>

#include <cstring>

#include "board/geometry.h"
#include "board/position.h"
#include "board/setup.h"
#include "eval/king_pawn.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "eval/psqt.h"
#include "protocol/startup.h"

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

// Kings and pawns from a placement string, a1 first: 'K', 'k', 'P', 'p' or '.'.
void put(const char* placement, bool white_to_move) {
    memset(POSITION.board, 0, sizeof POSITION.board);
    memset(dynamic_initial, 0, 2 * sizeof(dynamic_record));
    DYNAMIC = dynamic_initial + 1;
    for (int s = 0; s < 64 && placement[s]; ++s) {
        const char c = placement[s];
        POSITION.board[s] = c == 'K'   ? white_king
                            : c == 'k' ? black_king
                            : c == 'P' ? white_pawn
                            : c == 'p' ? black_pawn
                                       : empty_square;
    }
    POSITION.white_to_move = white_to_move;
    bitboard_initialization();
}

// One call with the pawn entry already in the hash: the runner scan, the scaling and the attack fields.
void king_pawn_evaluation(benchmark::State& state) {
    engine_initialization();
    const bool single = state.range(0) == 1;
    put(single ? "....K.......P..........................................k......."
               : ".K...........p....................P...................k..........",
        true);
    const material_entry& m = MATERIAL[material_signature(DYNAMIC->material)];
    DYNAMIC->material_flags = m.flags;
    pawn_zobrist_entry* entry = &pawn_zobrist[DYNAMIC->pawn_key & pawn_zobrist_mask];
    for (auto _ : state) {
        king_pawn_white(m.value, m.sengo, entry);
        benchmark::DoNotOptimize(DYNAMIC->valuation_score);
    }
}
BENCHMARK(king_pawn_evaluation)->Arg(1)->Arg(2);

}  // namespace
