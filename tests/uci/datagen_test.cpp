// The data generator from the command line: its records in the documented format, the same file for a seed
// whatever the thread count, and refusals of bad arguments.
#include "datagen/datagen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "uci/engine_process.h"

namespace {

using velkoro::training_position;
using velkoro::testing::engine_process;
using namespace std::chrono_literals;

std::vector<char> read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs the generator to its end and returns its exit status.
int run_datagen(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "datagen");
    engine_process engine(VELKORO_BINARY, arguments);
    while (engine.read_line(60000ms)) {
    }
    return engine.wait_exit(60000ms).value_or(-1);
}

std::vector<char> generate(const std::string& out, const std::string& threads, const std::string& games = "6",
                           std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"--games", games,    "--nodes", "1500",  "--threads",
                                          threads,   "--seed", "3",       "--out", out};
    arguments.insert(arguments.end(), more.begin(), more.end());
    EXPECT_EQ(run_datagen(arguments), 0);
    return read_file(out);
}

// A file of this test process alone: builds and suites that run at the same time share the folder.
std::string scratch(const std::string& name) {
    return ::testing::TempDir() + "datagen_" + std::to_string(getpid()) + "_" + name + ".bin";
}

void remove_output(const std::string& out) {
    std::remove(out.c_str());
    std::remove((out + ".progress").c_str());
}

training_position record(const std::vector<char>& bytes, size_t index) {
    training_position p;
    memcpy(&p, bytes.data() + index * sizeof p, sizeof p);
    return p;
}

TEST(Datagen, RecordsFollowTheFormatAndTheSeedAloneDecidesTheFile) {
    const std::string one = scratch("one");
    const std::string three = scratch("three");
    remove_output(one);
    remove_output(three);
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
    // Each position once: men and side to move never repeat within a file.
    std::set<std::vector<char>> positions;
    for (size_t at = 0; at < a.size(); at += sizeof(training_position))
        EXPECT_TRUE(positions.emplace(a.begin() + at, a.begin() + at + 25).second) << "record " << at / 32;
    remove_output(one);
    remove_output(three);
}

// A run stopped part way (here: done with fewer games, and with a torn record after them) continues to the
// same file as one uninterrupted run; other settings are refused and leave the file alone.
TEST(Datagen, AStoppedRunContinuesToTheSameFile) {
    const std::string whole = scratch("whole");
    const std::string parts = scratch("parts");
    remove_output(whole);
    remove_output(parts);
    const std::vector<char> expected = generate(whole, "2");
    generate(parts, "1", "2");
    {
        std::ofstream torn(parts, std::ios::binary | std::ios::app);
        torn << "a record cut short";
    }
    EXPECT_EQ(generate(parts, "3"), expected);
    EXPECT_NE(run_datagen({"--games", "8", "--nodes", "1400", "--seed", "3", "--out", parts}), 0);
    EXPECT_EQ(read_file(parts), expected);
    EXPECT_EQ(generate(parts, "1"), expected);  // already complete: nothing to add
    remove_output(whole);
    remove_output(parts);
}

// Chess960 starts at a fixed depth: the file still depends on the seed alone, and back ranks other than the
// usual one turn up.
TEST(Datagen, Chess960StartsAtAFixedDepthAreDeterministic) {
    const std::string one = scratch("960_one");
    const std::string two = scratch("960_two");
    remove_output(one);
    remove_output(two);
    const std::vector<std::string> more = {"--chess960", "100", "--depth", "4", "--plies", "0"};
    const std::vector<char> a = generate(one, "1", "4", more);
    EXPECT_EQ(generate(two, "2", "4", more), a);
    ASSERT_FALSE(a.empty());
    int unusual = 0;
    for (size_t i = 0; i < a.size() / sizeof(training_position); ++i) {
        const training_position p = record(a, i);
        if (std::popcount(p.occupied) != 32 || (p.occupied & 0xff) != 0xff) continue;
        // The first eight men are White's back rank from a1; the usual one reads R N B Q K B N R.
        const int usual[8] = {6, 2, 5, 7, 3, 4, 2, 6};
        for (int file = 0; file < 8; ++file)
            if (((p.pieces[file / 2] >> (4 * (file % 2))) & 15) != usual[file]) {
                ++unusual;
                break;
            }
    }
    EXPECT_GT(unusual, 0);
    remove_output(one);
    remove_output(two);
}

TEST(Datagen, BadArgumentsAreRefusedWithTheirReason) {
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"datagen", "--games", "0"},
                                                      {"datagen", "--threads", "x"},
                                                      {"datagen", "--colour", "red"},
                                                      {"datagen", "--nodes"},
                                                      {"datagen", "--chess960", "101"},
                                                      {"datagen", "--network", "2"},
                                                      {"datagen", "--out", "/nonexistent/dir/f"}}) {
        engine_process engine(VELKORO_BINARY, arguments);
        EXPECT_NE(engine.wait_exit(20000ms).value_or(0), 0) << arguments[1];
    }
}

}  // namespace
