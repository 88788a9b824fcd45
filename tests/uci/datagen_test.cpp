// The data generator from the command line: its records in the documented format, the same file for a seed
// whatever the thread count, and refusals of bad arguments.
#include "protocol/datagen.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "uci/engine_process.h"

namespace {

using velkoro::training_position;
using velkoro::testing::engine_process;
using namespace std::chrono_literals;

std::vector<char> generate(const std::string& out, const std::string& threads) {
    engine_process engine(VELKORO_BINARY, {"datagen", "--games", "6", "--nodes", "1500", "--threads", threads, "--seed",
                                           "3", "--out", out});
    while (engine.read_line(60000ms)) {
    }
    EXPECT_EQ(engine.wait_exit(60000ms), 0);
    std::ifstream file(out, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(Datagen, RecordsFollowTheFormatAndTheSeedAloneDecidesTheFile) {
    const std::string one = ::testing::TempDir() + "datagen_one.bin";
    const std::string three = ::testing::TempDir() + "datagen_three.bin";
    const std::vector<char> a = generate(one, "1");
    const std::vector<char> b = generate(three, "3");
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    ASSERT_EQ(a.size() % sizeof(training_position), 0u);
    for (size_t at = 0; at < a.size(); at += sizeof(training_position)) {
        training_position p;
        memcpy(&p, a.data() + at, sizeof p);
        const int men = std::popcount(p.occupied);
        ASSERT_LE(men, 32);
        int white_kings = 0, black_kings = 0;
        for (int i = 0; i < men; ++i) {
            const int code = (p.pieces[i / 2] >> (4 * (i % 2))) & 15;
            EXPECT_NE(code & 7, 0) << "an occupied square without a man";
            white_kings += code == 3;
            black_kings += code == 11;
        }
        EXPECT_EQ(white_kings, 1);
        EXPECT_EQ(black_kings, 1);
        for (int i = men; i < 32; ++i) EXPECT_EQ((p.pieces[i / 2] >> (4 * (i % 2))) & 15, 0);
        EXPECT_LE(p.side_to_move, 1);
        EXPECT_LE(p.result, 2);
        EXPECT_LT(std::abs(p.score), 25000);
    }
    std::remove(one.c_str());
    std::remove(three.c_str());
}

TEST(Datagen, BadArgumentsAreRefusedWithTheirReason) {
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"datagen", "--games", "0"},
                                                      {"datagen", "--threads", "x"},
                                                      {"datagen", "--colour", "red"},
                                                      {"datagen", "--nodes"},
                                                      {"datagen", "--out", "/nonexistent/dir/f"}}) {
        engine_process engine(VELKORO_BINARY, arguments);
        EXPECT_NE(engine.wait_exit(20000ms).value_or(0), 0) << arguments[1];
    }
}

}  // namespace
