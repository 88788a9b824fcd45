// The network's kernels with the embedded network, AVX2 (where built) and plain: refresh, updates, inference.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "board/position.h"
#include "eval/network.h"
#include "tools/benchmarks/bench_position.h"

namespace {

using namespace velkoro;

constexpr const char* positions[] = {
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 0 11",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
};

struct board_set {
    std::vector<std::vector<uint8_t>> boards;
    std::vector<network_accumulator> accumulators;
};

const board_set& boards() {
    static const board_set set = [] {
        board_set s;
        std::string error;
        if (!network_load_embedded(error)) abort();
        for (const char* fen : positions) {
            bench_position::set_fen(fen);
            s.boards.emplace_back(POSITION.board, POSITION.board + 64);
            network_accumulator a;
            accumulator_refresh(a, POSITION.board);
            s.accumulators.push_back(a);
        }
        return s;
    }();
    return set;
}

template <bool Plain>
void network_refresh(benchmark::State& state) {
    const board_set& set = boards();
    network_accumulator a;
    size_t i = 0;
    for (auto _ : state) {
        Plain ? accumulator_refresh_plain(a, set.boards[i].data()) : accumulator_refresh(a, set.boards[i].data());
        benchmark::DoNotOptimize(a);
        i = (i + 1) % set.boards.size();
    }
}
BENCHMARK(network_refresh<false>)->Name("network_refresh");
BENCHMARK(network_refresh<true>)->Name("network_refresh_plain");

// Moves of the second position: Ne5-d3 (quiet), Be2xa6 (capture) and White's short castling.
network_delta delta_of(int kind) {
    network_delta d;
    if (kind == 0) {
        d.remove(white_knight, 36), d.add(white_knight, 19);
    } else if (kind == 1) {
        d.remove(white_bishop_light, 12), d.remove(black_bishop_light, 40), d.add(white_bishop_light, 40);
    } else {
        d.remove(white_king, 4), d.remove(white_rook, 7), d.add(white_king, 6), d.add(white_rook, 5);
    }
    return d;
}

template <bool Plain>
void network_update(benchmark::State& state) {
    const network_accumulator previous = boards().accumulators[1];
    const network_delta delta = delta_of(static_cast<int>(state.range(0)));
    network_accumulator next;
    for (auto _ : state) {
        benchmark::DoNotOptimize(previous);
        Plain ? accumulator_update_plain(previous, next, delta) : accumulator_update(previous, next, delta);
        benchmark::DoNotOptimize(next);
    }
}
// 0: quiet (1 off, 1 on), 1: capture (2 off, 1 on), 2: castling (2 off, 2 on).
BENCHMARK(network_update<false>)->Name("network_update")->DenseRange(0, 2);
BENCHMARK(network_update<true>)->Name("network_update_plain")->DenseRange(0, 2);

template <bool Plain>
void network_inference(benchmark::State& state) {
    const board_set& set = boards();
    size_t i = 0;
    for (auto _ : state) {
        const network_accumulator& a = set.accumulators[i];
        benchmark::DoNotOptimize(Plain ? network_evaluate_plain(a, White, 32) : network_evaluate(a, White, 32));
        i = (i + 1) % set.accumulators.size();
    }
}
BENCHMARK(network_inference<false>)->Name("network_evaluate");
BENCHMARK(network_inference<true>)->Name("network_evaluate_plain");

}  // namespace
