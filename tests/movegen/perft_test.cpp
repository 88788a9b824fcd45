// Perft of the standard positions and of their mirror images against the published counts.
#include "movegen/perft.h"

#include <fstream>
#include <sstream>

#include "movegen/movegen_support.h"
#include "protocol/engine.h"

namespace velkoro {
namespace {

using namespace testing_support;

struct perft_case {
    std::string fen;
    std::vector<std::pair<int, uint64_t>> counts;  // depth, published count
};

std::vector<perft_case> standard_positions() {
    std::vector<perft_case> cases;
    std::ifstream file(VELKORO_PERFT_FILE);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty()) continue;
        std::stringstream fields(line);
        perft_case entry;
        std::getline(fields, entry.fen, ';');
        while (entry.fen.back() == ' ') entry.fen.pop_back();
        std::string count;
        while (std::getline(fields, count, ';')) {
            int depth = 0;
            unsigned long long nodes = 0;
            if (sscanf(count.c_str(), "D%d %llu", &depth, &nodes) == 2) entry.counts.emplace_back(depth, nodes);
        }
        cases.push_back(entry);
    }
    return cases;
}

void expect_counts(const perft_case& entry, uint64_t budget, bool mirror) {
    const std::string fen = mirror ? mirror_fen(entry.fen) : entry.fen;
    for (auto [depth, nodes] : entry.counts) {
        if (nodes > budget) continue;
        set_position(fen);
        EXPECT_EQ(perft(game_board(), depth), nodes) << fen << " depth " << depth;
    }
}

class standard_perft : public ::testing::TestWithParam<int> {};

// Depths that take about a second in a release build.
TEST_P(standard_perft, matches_published_counts) {
    const auto cases = standard_positions();
    ASSERT_LT(GetParam(), static_cast<int>(cases.size()));
    expect_counts(cases[GetParam()], 4200000, false);
}

TEST_P(standard_perft, mirror_image_gives_the_same_counts) {
    const auto cases = standard_positions();
    ASSERT_LT(GetParam(), static_cast<int>(cases.size()));
    expect_counts(cases[GetParam()], 500000, true);
}

// Every published depth; minutes long, run with --gtest_also_run_disabled_tests.
TEST_P(standard_perft, DISABLED_every_published_depth) {
    const auto cases = standard_positions();
    ASSERT_LT(GetParam(), static_cast<int>(cases.size()));
    expect_counts(cases[GetParam()], ~uint64_t{0}, false);
}

INSTANTIATE_TEST_SUITE_P(positions, standard_perft, ::testing::Range(0, 6));

TEST(perft, depth_zero_counts_the_position_itself) {
    set_position(position_original);
    EXPECT_EQ(perft(game_board(), 0), 1u);
}

// Small positions whose counts catch en passant, promotion and castling faults in isolation.
struct tricky_case {
    const char* fen;
    int depth;
    uint64_t nodes;
};
constexpr tricky_case tricky_cases[] = {
    {"3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 6, 1134888},          // double step that pins the en passant taker
    {"8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1", 6, 1015133},         // en passant blocked by the pin
    {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 6, 1440467},        // en passant that gives check
    {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", 6, 661072},              // short castling gives check
    {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", 6, 803711},              // long castling gives check
    {"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", 4, 1274206},  // rights lost to captures on the corners
    {"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 4, 1720476},   // castling through attacked squares
    {"2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 6, 3821001},          // promotion out of check
    {"8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", 5, 1004658},        // discovered check
    {"4k3/1P6/8/8/8/8/K7/8 w - - 0 1", 6, 217342},              // promotion that gives check
    {"8/P1k5/K7/8/8/8/8/8 w - - 0 1", 6, 92683},                // under-promotion that gives check
    {"K1k5/8/P7/8/8/8/8/8 w - - 0 1", 6, 2217},                 // self stalemate
    {"8/k1P5/8/1K6/8/8/8/8 w - - 0 1", 7, 567584},              // stalemate and checkmate
    {"8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1", 4, 23527},            // stalemate and checkmate
};

class tricky_perft : public ::testing::TestWithParam<int> {};

// Even cases run as written, odd ones mirrored, so that both colours meet every kind of fault.
TEST_P(tricky_perft, matches_published_count) {
    const tricky_case& entry = tricky_cases[GetParam()];
    const bool mirror = GetParam() % 2 == 1;
    const std::string fen = mirror ? mirror_fen(entry.fen) : entry.fen;
    set_position(fen);
    EXPECT_EQ(perft(game_board(), entry.depth), entry.nodes) << fen;
}

INSTANTIATE_TEST_SUITE_P(positions, tricky_perft, ::testing::Range(0, static_cast<int>(std::size(tricky_cases))));

}  // namespace
}  // namespace velkoro
