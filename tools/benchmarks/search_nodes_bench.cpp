// Benchmarks of the node routines: fixed-depth principal-variation and cut-node searches from a fresh table.
#include <benchmark/benchmark.h>

#include "board/make.h"
#include "board/position.h"
#include "eval/evaluation.h"
#include "movegen/generators.h"
#include "protocol/engine.h"
#include "protocol/position_command.h"
#include "protocol/startup.h"
#include "search/nodes.h"
#include "search/root.h"
#include "search/transposition.h"

namespace {

using namespace velkoro;

// Times the node routines directly, without the search driver around them. For each position,
// root() rebuilds the engine's state with the clock paused, then the callable given to
// over_positions runs one search from that root. The searches take no position argument: they work
// on the shared board and worker that root() has just filled, so the set-up has to come first each
// time.
constexpr const char* positions[] = {
    "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "fen r1bqk2r/ppp2ppp/2n5/3np3/1bB5/2N2N2/PP1P1PPP/R1BQK2R w KQkq - 0 7",
    "fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6",
};

// The root as the search driver leaves it, with every learned table of a new game.
void root(const char* command) {
    engine_initialization();
    // The table is sized once per process, on the first call; later calls only clear it.
    static bool sized = false;
    if (!sized) engine_shared().table.initialization(16);
    sized = true;
    engine_shared().table.clear();
    // Taken after the sizing above, so that the worker's view is of the table as it now stands.
    engine_worker().table = engine_shared().table.view();
    engine_worker().moves.clear();
    engine_worker().eval.gains.clear();
    positional_initialization(command);
    root_records_set(engine_worker(), false);
    // Needs the root record set just before; the score it leaves in the current record is what
    // cut_search reads as beta.
    valuation(game_board(), engine_worker().eval, valuation_lowest, valuation_highest, 0);
}

bool in_check() {
    return (game_board().position.white_to_move ? game_board().current->white_in_check
                                                : game_board().current->black_in_check) != 0;
}

// Each position from a new game's tables with only the search timed; "nodes" counts the moves made.
template <typename Search>
void over_positions(benchmark::State& state, Search search) {
    uint64_t nodes = 0;
    for (auto _ : state) {
        for (const char* p : positions) {
            state.PauseTiming();
            root(p);
            // Zeroed after root(), so that moves counted during set-up stay out of the sum below.
            game_board().move_white_number = game_board().move_black_number = 0;
            state.ResumeTiming();
            benchmark::DoNotOptimize(search());
            nodes += game_board().move_white_number + game_board().move_black_number;
        }
    }
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
    // One iteration covers the whole position list, so this average is the sum over the four
    // positions, not a figure for one.
    state.counters["nodes"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kAvgIterations);
}

void pv_search(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    over_positions(state, [depth] {
        return game_board().position.white_to_move ? node_pv_white(engine_worker(), -30000, 30000, depth, in_check())
                                                   : node_pv_black(engine_worker(), -30000, 30000, depth, in_check());
    });
}
BENCHMARK(pv_search)->Arg(12)->Arg(16)->Unit(benchmark::kMillisecond);

// Beta at the root's own evaluation.
void cut_search(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    over_positions(state, [depth] {
        // Read inside the callable because each position has its own score, which exists only once
        // root() has run.
        const int beta = game_board().current->valuation_score;
        return game_board().position.white_to_move ? node_cut_white(engine_worker(), beta, depth)
                                                   : node_cut_black(engine_worker(), beta, depth);
    });
}
BENCHMARK(cut_search)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
