// Micro-benchmarks of move ordering: the exchange test, the quiet-check generator and a full picker run.
#include <benchmark/benchmark.h>

#include <vector>

#include "board/position.h"
#include "eval/psqt.h"
#include "eval/state.h"
#include "movegen/check_quiet.h"
#include "movegen/generators.h"
#include "movegen/picker.h"
#include "movegen/see.h"
#include "protocol/engine.h"
#include "tools/benchmarks/bench_position.h"

namespace {

using namespace velkoro;

// A crowded middlegame with pins, castling and en passant-free tension, White to move.
void set_tactical_position() {
    bench_position::set_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
}

// Every move of the position that the search would hand to the exchange test: quiet moves and captures that
// lose by piece value.
std::vector<uint32_t> exchange_questions() {
    move_entry list[move_list_any_size];
    move_entry* end = ordinary_white(game_board(), engine_worker().moves,
                                     capture_white(game_board(), list, game_board().position.bitboard[8]));
    std::vector<uint32_t> moves;
    for (move_entry* w = list; w != end; ++w) {
        const uint32_t m = *w & move_code_mask;
        if (value[game_board().position.board[move_from(m)]] - value[game_board().position.board[move_to(m)]] > 60)
            moves.push_back(m);
    }
    return moves;
}

void exchange_test(benchmark::State& state) {
    set_tactical_position();
    const std::vector<uint32_t> moves = exchange_questions();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(see_white(game_board(), moves[i]));
        if (++i == moves.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(exchange_test);

void quiet_checks(benchmark::State& state) {
    set_tactical_position();
    move_entry list[picker_room];
    for (auto _ : state)
        benchmark::DoNotOptimize(check_quiet_white(game_board(), list, game_board().position.bitboard[8]));
}
BENCHMARK(quiet_checks);

// One node's whole move order without a cut-off: hash move, captures, killers, quiet moves, deferred captures.
void full_picker_run(benchmark::State& state) {
    set_tactical_position();
    const int32_t hash = make_move(make_square(4, 4), make_square(5, 6));  // e5xf7
    next_record record;
    record.killer_1 = make_move(make_square(0, 1), make_square(0, 2));  // a2a3
    record.killer_2 = make_move(make_square(6, 1), make_square(6, 3));  // g2g4
    int handed = 0;
    for (auto _ : state) {
        record.stage = picker_full;
        record.hash_move = hash;
        record.index = 0;
        record.bad_count = 0;
        handed = 0;
        while (next_white(game_board(), engine_worker().moves, engine_worker().eval.gains, record)) ++handed;
        benchmark::ClobberMemory();
    }
    state.counters["moves"] = handed;
}
BENCHMARK(full_picker_run);

}  // namespace
