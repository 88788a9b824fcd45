// Micro-benchmarks of the evaluation: full evaluation, lazy exit and cache hit over middlegame positions,
// and the pawn-hash hit rate along random games.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "board/geometry.h"
#include "board/make.h"
#include "board/position.h"
#include "eval/evaluation.h"
#include "eval/king_pawn_table.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "eval/psqt.h"
#include "movegen/generators.h"
#include "protocol/engine.h"
#include "protocol/fen.h"
#include "protocol/startup.h"
#include "tools/benchmarks/bench_position.h"

namespace {

using namespace velkoro;

constexpr const char* middlegames[] = {
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bqkb1r/pp3ppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQK2R b KQkq - 0 6",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 0 11",
    "r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 b - - 0 8",
    "rnbq1rk1/pp2ppbp/3p1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R b KQ - 0 8",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2NB4/PPP1Q1PP/2KR3R w - - 0 13",
};

// A position with the record the evaluation reads, ready to be put back before each call.
struct snapshot {
    position_record position;
    dynamic_record record;
};

std::vector<snapshot> middlegame_snapshots() {
    std::vector<snapshot> result;
    for (const char* fen : middlegames) {
        bench_position::set_fen(fen);
        result.push_back({game_board().position, *game_board().current});
    }
    return result;
}

// Puts the snapshot into record 1 after a zero record 0, as at the root of a search.
dynamic_record* restore(const snapshot& s) {
    game_board().position = s.position;
    game_board().dynamic_initial[0] = dynamic_record{};
    game_board().dynamic_initial[1] = s.record;
    game_board().current = game_board().dynamic_initial + 1;
    return game_board().current;
}

// Evaluates the snapshots in turn with the given window; `prepare` sets up the caches after each restore.
template <typename Prepare>
void evaluate_in_turn(benchmark::State& state, int32_t lower, int32_t upper, Prepare prepare) {
    const std::vector<snapshot> set = middlegame_snapshots();
    size_t i = 0;
    for (auto _ : state) {
        dynamic_record* d = restore(set[i]);
        prepare(d);
        valuation(game_board(), engine_worker().eval, lower, upper, 0);
        benchmark::DoNotOptimize(d->valuation_score);
        i = (i + 1) % set.size();
    }
}

// No cache answer.
void forget_value(dynamic_record* d) { engine_worker().eval.value_zobrist[d->key & (value_zobrist_size - 1)] = 0; }

void BM_valuation_full(benchmark::State& state) {
    evaluate_in_turn(state, valuation_lowest, valuation_highest, forget_value);
}
BENCHMARK(BM_valuation_full);

// The same with the pawn entry recomputed each time.
void BM_valuation_full_pawn_miss(benchmark::State& state) {
    evaluate_in_turn(state, valuation_lowest, valuation_highest, [](dynamic_record* d) {
        forget_value(d);
        engine_worker().eval.pawn_zobrist[d->pawn_key & pawn_zobrist_mask].key = 0;
    });
}
BENCHMARK(BM_valuation_full_pawn_miss);

void BM_valuation_lazy(benchmark::State& state) {
    evaluate_in_turn(state, 5000, 5100, forget_value);  // far outside: the estimate answers
}
BENCHMARK(BM_valuation_lazy);

void BM_valuation_cached(benchmark::State& state) {
    for (const snapshot& s : middlegame_snapshots()) {
        restore(s);
        valuation(game_board(), engine_worker().eval, valuation_lowest, valuation_highest, 0);
    }
    evaluate_in_turn(state, valuation_lowest, valuation_highest, [](dynamic_record*) {});
}
BENCHMARK(BM_valuation_cached);

// Baseline of the restore alone, to subtract from the figures above.
void BM_restore_only(benchmark::State& state) {
    const std::vector<snapshot> set = middlegame_snapshots();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(restore(set[i]));
        i = (i + 1) % set.size();
    }
}
BENCHMARK(BM_restore_only);

// Pawn-hash hits of full evaluations along random games from the start (the game's own order of positions).
template <Color Us>
bool random_move(std::mt19937& rng, long& lookups, long& hits) {
    move_entry list[move_list_any_size];
    const bitboard checkers = Us == White ? game_board().current->white_in_check : game_board().current->black_in_check;
    move_entry* end =
        checkers ? evasion_moves<Us>(game_board(), list, ~bitboard{0})
                 : ordinary_moves<Us>(
                       game_board(), engine_worker().moves,
                       capture_moves<Us>(game_board(), list, game_board().position.bitboard[colour_traits<Us>::enemy]));
    std::shuffle(list, end, rng);
    for (move_entry* entry = list; entry != end; ++entry) {
        const uint16_t move = *entry & move_code_mask;
        do_move<Us>(game_board(), move);
        const uint64_t key = game_board().current->pawn_key;
        ++lookups;
        hits += engine_worker().eval.pawn_zobrist[key & pawn_zobrist_mask].key == key;
        valuation(game_board(), engine_worker().eval, valuation_lowest, valuation_highest, move);
        if ((Us == White ? game_board().current->white_in_check : game_board().current->black_in_check) == 0)
            return true;
        cancel_move<Us>(game_board(), move);
    }
    return false;
}

void BM_pawn_hash_random_games(benchmark::State& state) {
    engine_initialization();
    std::mt19937 rng(11);
    long lookups = 0, hits = 0;
    for (auto _ : state) {
        law_fen(game_board(), position_original);
        for (int ply = 0; ply < 200 && game_board().current - game_board().dynamic_initial < 250; ++ply)
            if (!(game_board().position.white_to_move ? random_move<White>(rng, lookups, hits)
                                                      : random_move<Black>(rng, lookups, hits)))
                break;
    }
    state.counters["pawn_hash_hit_rate"] = lookups ? static_cast<double>(hits) / static_cast<double>(lookups) : 0;
}
BENCHMARK(BM_pawn_hash_random_games)->Iterations(200);

}  // namespace
