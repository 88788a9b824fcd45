// Micro-benchmarks of the search core: the quiescence searches on a crowded position and the table writes.
#include <benchmark/benchmark.h>

#include "board/make.h"
#include "board/position.h"
#include "eval/evaluation.h"
#include "protocol/engine.h"
#include "protocol/position_command.h"
#include "protocol/startup.h"
#include "search/draw.h"
#include "search/quiescence.h"
#include "search/transposition.h"
#include "tools/benchmarks/bench_position.h"

namespace {

using namespace velkoro;

// The position as the search driver leaves it: root in record 1, evaluated, with an empty 16 MiB table.
void set_root(const char* command) {
    engine_initialization();
    static bool sized = false;
    if (!sized) engine_shared().table.initialization(16);
    sized = true;
    positional_initialization(command);
    repetition_keys_fill(game_board(), false);
    bench_position::to_record_one();
    valuation(game_board(), engine_worker().eval, valuation_lowest, valuation_highest, 0);
}

constexpr const char* tactical = "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// A fresh table for every call (cleared outside the timing), so that each run searches the whole tree;
// "moves" counts the moves made per call.
template <typename Search>
void fresh_tree(benchmark::State& state, Search search) {
    uint64_t moves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine_shared().table.clear();
        engine_worker().table = engine_shared().table.view();
        const uint64_t before = game_board().move_white_number + game_board().move_black_number;
        state.ResumeTiming();
        benchmark::DoNotOptimize(search());
        moves += game_board().move_white_number + game_board().move_black_number - before;
    }
    state.counters["moves"] = benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kAvgIterations);
    state.counters["moves/s"] = benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
}

void quiescence_null_window(benchmark::State& state) {
    set_root(tactical);
    const int32_t beta = game_board().current->valuation_score + static_cast<int32_t>(state.range(0));
    fresh_tree(state, [beta] { return search_fine_white(engine_worker(), beta, 0); });
}
BENCHMARK(quiescence_null_window)->Arg(50)->Arg(300);

void quiescence_open_window(benchmark::State& state) {
    set_root(tactical);
    const int32_t eval = game_board().current->valuation_score;
    fresh_tree(state, [eval] { return pv_search_fine_white(engine_worker(), eval - 100, eval + 100, 1); });
}
BENCHMARK(quiescence_open_window);

// Writes then probes spread over the table, as a search's stores and probes are.
void table_store_probe(benchmark::State& state) {
    set_root(tactical);
    uint64_t key = 0x9E3779B97F4A7C15ULL;
    for (auto _ : state) {
        key = key * 6364136223846793005ULL + 1442695040888963407ULL;
        store_lower(engine_worker().table, ply(engine_worker()), key, 10, 0x123, 40);
        uint32_t move = 0;
        benchmark::DoNotOptimize(
            zobrist_probe<true>(engine_worker().table, ply(engine_worker()), key, move, [](const zobrist_entry& e) {
                return e.depth_lower >= 10 && e.value_lower >= 30 ? int32_t{e.value_lower} : probe_miss;
            }));
    }
}
BENCHMARK(table_store_probe);

}  // namespace
