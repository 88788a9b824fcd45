// The data generator from the command line: its games in the documented format, the same file for a seed
// whatever the thread count, a stopped or torn run continued to the same file, and refusals of bad arguments.
#include "datagen/datagen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "board/types.h"
#include "datagen/game_format.h"
#include "uci/engine_process.h"

namespace {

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

// Every training position of a file, game by game: the board, the side to move, the score and the result; and
// where each game ends.
struct position_seen {
    std::vector<uint8_t> board;
    int side, score, result;
};
std::vector<position_seen> positions_of(const std::vector<char>& bytes, std::vector<size_t>* game_ends = nullptr) {
    std::vector<position_seen> all;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_TRUE(velkoro::game_file_header_valid(data, bytes.size()));
    for (size_t at = velkoro::game_file_header_size; at < bytes.size();) {
        const size_t length = velkoro::game_record_length(data + at, bytes.size() - at);
        EXPECT_GT(length, 0u) << "a damaged game at byte " << at;
        if (!length) break;
        velkoro::game_positions(data + at, [&](const uint8_t* board, int side, int score, int result) {
            all.push_back({{board, board + 64}, side, score, result});
        });
        at += length;
        if (game_ends) game_ends->push_back(at);
    }
    return all;
}

TEST(Datagen, GamesFollowTheFormatAndTheSeedAloneDecidesTheFile) {
    const std::string one = scratch("one");
    const std::string three = scratch("three");
    remove_output(one);
    remove_output(three);
    const std::vector<char> a = generate(one, "1");
    const std::vector<char> b = generate(three, "3");
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    std::vector<size_t> ends;
    const std::vector<position_seen> positions = positions_of(a, &ends);
    EXPECT_EQ(ends.size(), 6u);
    EXPECT_GT(positions.size(), 6u * 20);
    EXPECT_LE(a.size(), positions.size() * 8) << "more than 8 bytes a position";
    for (const position_seen& p : positions) {
        EXPECT_EQ(std::count(p.board.begin(), p.board.end(), velkoro::white_king), 1);
        EXPECT_EQ(std::count(p.board.begin(), p.board.end(), velkoro::black_king), 1);
        EXPECT_LE(p.side, 1);
        EXPECT_LE(p.result, 2);
        EXPECT_LT(std::abs(p.score), 25000);
    }
    // Each position once: men and side to move never repeat within a file.
    std::set<std::pair<std::vector<uint8_t>, int>> seen;
    for (const position_seen& p : positions) EXPECT_TRUE(seen.emplace(p.board, p.side).second);
    std::ifstream note(one + ".progress");
    std::string line;
    std::getline(note, line);
    EXPECT_NE(line.find(" games 6 positions " + std::to_string(positions.size())), std::string::npos) << line;
    remove_output(one);
    remove_output(three);
}

// A run stopped part way continues to the same file as one uninterrupted run: done with fewer games and a torn
// record after them, or cut inside a game after more whole games than its note counts. Other settings are
// refused and leave the file alone.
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
    std::vector<size_t> ends;
    positions_of(expected, &ends);
    ASSERT_EQ(ends.size(), 6u);
    remove_output(parts);
    generate(parts, "1", "2");  // the note says two games
    {
        std::ofstream cut(parts, std::ios::binary | std::ios::trunc);
        cut.write(expected.data(), static_cast<std::streamsize>((ends[3] + ends[4]) / 2));
    }
    EXPECT_EQ(generate(parts, "2"), expected);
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
    for (const position_seen& p : positions_of(a)) {
        // White's back rank complete; the usual one reads R N B Q K B N R (bishops by their squares' colour).
        const uint8_t usual[8] = {6, 2, 5, 7, 3, 4, 2, 6};
        bool complete = true, same = true;
        for (int file = 0; file < 8; ++file) {
            complete = complete && p.board[file] != 0 && p.board[file] < 8;
            same = same && p.board[file] == usual[file];
        }
        unusual += complete && !same;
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
