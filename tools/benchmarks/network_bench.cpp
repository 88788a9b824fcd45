// The network's kernels with the embedded network, vector (where built) and plain: refresh, updates, inference;
// and a king stepping back and forth across the mirror line of a king-bucket network.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "board/position.h"
#include "eval/network.h"
#include "protocol/engine.h"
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
            s.boards.emplace_back(game_board().position.board, game_board().position.board + 64);
            network_accumulator a;
            accumulator_refresh(a, game_board().position.board);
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
    const uint8_t* board = boards().boards[1].data();  // read only when a king changes bucket: never here
    network_accumulator next;
    accumulator_cache cache;
    for (auto _ : state) {
        benchmark::DoNotOptimize(previous);
        Plain ? accumulator_update_plain(previous, next, delta, board, cache)
              : accumulator_update(previous, next, delta, board, cache);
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

// The output layer by activation (range 0: clipped, 1: squared) and hidden size, on random weights: the sums of
// the positions above and the evaluation of each, as the search asks for them.
template <bool Plain>
void network_activation_cost(benchmark::State& state) {
    const int hidden = static_cast<int>(state.range(1));
    network_parameters p = network_parameters::zero(hidden);
    p.activation = state.range(0) ? network_activation::squared : network_activation::clipped;
    std::mt19937 rng(2);
    for (int16_t& w : p.feature_weights) w = static_cast<int16_t>(rng() % 61) - 30;
    for (int16_t& w : p.output_weights) w = static_cast<int16_t>(rng() % 401) - 200;
    p.scale = 100;
    std::string error;
    const std::vector<uint8_t> image = network_image(p);
    if (!network_load(image.data(), image.size(), error)) abort();
    std::vector<network_accumulator> sums(boards().boards.size());
    for (size_t b = 0; b < sums.size(); ++b) accumulator_refresh(sums[b], boards().boards[b].data());
    size_t i = 0;
    for (auto _ : state) {
        const network_accumulator& a = sums[i];
        benchmark::DoNotOptimize(Plain ? network_evaluate_plain(a, White, 32) : network_evaluate(a, White, 32));
        i = (i + 1) % sums.size();
    }
    if (!network_load_embedded(error)) abort();
}
BENCHMARK(network_activation_cost<false>)->Name("network_evaluate_activation")->ArgsProduct({{0, 1}, {256, 1024}});
BENCHMARK(network_activation_cost<true>)->Name("network_evaluate_activation_plain")->ArgsProduct({{0, 1}, {256, 1024}});

// Ke1-d1 and back in the second position, with 32 mirrored king buckets (every square of files a-d its own)
// and random weights: each move changes White's view, so White's sums are remade, by the difference from
// the cache (range 1) or from scratch (range 0, a refresh of the whole board).
void network_king_move(benchmark::State& state) {
    network_parameters p = network_parameters::zero(static_cast<int>(state.range(1)), 32, 1);
    p.mirror = true;
    for (int s = 0; s < 64; ++s) p.king_bucket[s] = static_cast<uint8_t>(s / 8 * 4 + std::min(s % 8, 7 - s % 8));
    std::mt19937 rng(1);
    for (int16_t& w : p.feature_weights) w = static_cast<int16_t>(rng() % 41) - 20;
    p.scale = 100;
    std::string error;
    const std::vector<uint8_t> image = network_image(p);
    if (!network_load(image.data(), image.size(), error)) abort();
    std::vector<uint8_t> sides[2] = {boards().boards[1], boards().boards[1]};
    sides[1][3] = white_king, sides[1][4] = 0;
    network_delta there, back;
    there.remove(white_king, 4), there.add(white_king, 3);
    back.remove(white_king, 3), back.add(white_king, 4);
    network_accumulator a;
    accumulator_cache cache;
    accumulator_refresh(a, sides[0].data());
    int at = 0;
    for (auto _ : state) {
        at ^= 1;
        if (state.range(0))
            accumulator_update(a, a, at ? there : back, sides[at].data(), cache);
        else
            accumulator_refresh(a, sides[at].data());
        benchmark::DoNotOptimize(a);
    }
    if (!network_load_embedded(error)) abort();
}
BENCHMARK(network_king_move)->Name("network_king_move")->ArgsProduct({{0, 1}, {256, 1024}});

}  // namespace
