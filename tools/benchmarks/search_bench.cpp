// Benchmarks of the whole search: fixed-depth searches from a new game, nodes per second as a counter.
#include <benchmark/benchmark.h>

#include "protocol/engine.h"
#include "protocol/limits.h"
#include "protocol/position_command.h"
#include "protocol/report.h"
#include "protocol/startup.h"
#include "protocol/uci.h"
#include "search/control.h"
#include "search/root.h"

namespace {

using namespace velkoro;

// Runs a complete search to a fixed depth and reports its time and node counts. With the clock
// paused, each iteration resets the game, then sets the position, then reads the limits from the
// go line, so that every run starts from the same steps and only search_run and the node count are
// timed. Reports are silenced for the length of the benchmark through a global flag, which ends as
// false whatever it was before.
void fixed_depth_search(benchmark::State& state, const char* position, const char* go_line) {
    engine_initialization();
    report_silent = true;
    uint64_t nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        new_game_reset();
        positional_initialization(position);
        search_initialization(go_line);
        state.ResumeTiming();
        search_run(engine_worker());
        nodes += node_count(engine_worker());
    }
    report_silent = false;
    state.counters["nodes"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kAvgIterations);
    // Both counters take the total over all iterations: 3 runs of 1000 nodes in 0.5 s show 1000
    // nodes and 6000 nps.
    state.counters["nps"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}

void BM_search_start_depth_10(benchmark::State& state) { fixed_depth_search(state, "startpos", "go depth 10"); }
void BM_search_middlegame_depth_9(benchmark::State& state) {
    fixed_depth_search(state, "fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
                       "go depth 9");
}
void BM_search_endgame_depth_14(benchmark::State& state) {
    fixed_depth_search(state, "fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "go depth 14");
}

BENCHMARK(BM_search_start_depth_10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_search_middlegame_depth_9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_search_endgame_depth_14)->Unit(benchmark::kMillisecond);

}  // namespace
