// The command loop end to end: identification, readiness, options, end of input and hostile lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/tablebase.h"
#include "uci/engine_process.h"
#include "uci/uci_session.h"

namespace {

using velkoro::testing::engine_process;
using namespace std::chrono_literals;

// The protocol knows two id lines, the name and the author; what else the engine says of itself is in its banner.
// The endgame-table options come last, and only when the engine was built with the table prober.
std::vector<std::string> uci_block(int hash) {
    std::vector<std::string> block = {
        "id name Velkoro " VELKORO_VERSION " x86_64",
        "id author the Velkoro developers",
        "option name Hash type spin default " + std::to_string(hash) + " min 4 max 65536",
        "option name Ponder type check default false",
        "option name Move on Ponderhit type combo var Never var Sometimes var Always default Sometimes",
        "option name Move Overhead type spin default 10 min 0 max 5000",
        "option name MultiPV type spin default 1 min 1 max 256",
        "option name Clear Hash type button",
        "option name Threads type spin default 1 min 1 max 256",
        "option name Use Network type check default true",
        "option name EvalFile type string default <empty>",
        "option name UCI_Chess960 type check default false",
        "option name UCI_ShowWDL type check default false",
        "option name UCI_LimitStrength type check default false",
        "option name UCI_Elo type spin default 2100 min 1350 max 2850",
        "option name Skill Level type spin default 20 min 0 max 20",
        "option name Strength Seed type spin default 0 min 0 max 2147483647",
        "option name Strength Pause type check default true",
        "option name Search type combo default modern var tuned var design var modern"};
    if (velkoro::tablebase_built())
        for (const char* line : {"option name SyzygyPath type string default <empty>",
                                 "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
                                 "option name Syzygy50MoveRule type check default true",
                                 "option name SyzygyProbeLimit type spin default 7 min 0 max 7"})
            block.push_back(line);
    block.push_back("uciok");
    return block;
}

// Sends "uci" and returns the block it answers with.
std::vector<std::string> ask_uci(engine_process& engine) {
    engine.send("uci");
    return engine.read_until("uciok");
}

// After everything sent so far, the next line the engine prints must be the answer to this isready.
void expect_ready_next(engine_process& engine) {
    engine.send("isready");
    EXPECT_EQ(engine.read_line(), "readyok");
}

TEST(CommandLoop, BannerThenUciBlockExactly) {
    engine_process engine;
    auto first = engine.read_line();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, "Velkoro " VELKORO_VERSION " x86_64");
    ASSERT_TRUE(engine.skip_banner());
    EXPECT_EQ(ask_uci(engine), uci_block(256));
    expect_ready_next(engine);
}

// A refused value is said in one line before anything else, and the table keeps its size.
TEST(CommandLoop, HashOptionAcceptsOnlyNumbersInRange) {
    struct case_t {
        const char* line;
        const char* refused;  // the value the line names, when it is refused
        int hash_after;
    };
    const case_t cases[] = {
        {"setoption name Hash value 64", nullptr, 64},
        {"setoption name Hash value 3", "3", 64},          // below the range
        {"setoption name Hash value 65537", "65537", 64},  // above the range
        {"setoption name Hash value abc", "abc", 64},      // not a number
        {"setoption name Hash value 32abc", "32abc", 64},  // not a number either
        {"setoption name Hash value ", "\"\"", 64},        // empty
        {"setoption name Hash", "\"\"", 64},               // no value
        {"setoption name Hash value 4", nullptr, 4},       // the lower end
        {"setoption name Hash value 99999999999999999999", "99999999999999999999", 4},
        {"setoptionname Hash value 16", nullptr, 16},  // a prefix match: the words are found anywhere
        {"setoption name Hash value 128", nullptr, 128},
    };
    engine_process engine;
    ASSERT_TRUE(engine.skip_banner());
    int hash = 256;
    for (const case_t& c : cases) {
        engine.send(c.line);
        if (c.refused) {
            EXPECT_EQ(engine.read_line(), std::string("info string Hash value ") + c.refused +
                                              " refused, not a whole number from 4 to 65536: it stays " +
                                              std::to_string(hash))
                << c.line;
        }
        EXPECT_EQ(ask_uci(engine), uci_block(c.hash_after)) << c.line;
        hash = c.hash_after;
    }
}

// Names and values are matched whatever their case; the uci block keeps the announced spelling.
TEST(CommandLoop, OptionNamesAndValuesAreMatchedWhateverTheirCase) {
    using velkoro::testing::uci_session::started_engine;
    struct case_t {
        std::vector<std::string> lines;  // the options and the position
        const char* command;             // what shows their effect
        const char* last;                // the start of its last line
        const char* wanted;              // in a line of the answer, or
        const char* unwanted;            // in none of them
    };
    const case_t cases[] = {
        {{"setoption name hash value 32"}, "uci", "uciok", "option name Hash type spin default 32 min 4 max", ""},
        {{"setoption name HASH value 32", "setoption name clear HASH"},
         "uci",
         "uciok",
         "option name Hash type spin "
         "default 32",
         ""},
        {{"setoption name multipv value 2", "position startpos"}, "go depth 3", "bestmove", " multipv 2 ", ""},
        {{"setoption name USE NETWORK value FALSE", "position startpos"}, "eval", "info string eval ", "", "network"},
        {{"setoption name uci_chess960 value True", "position startpos"},
         "d",
         "Key: ",
         "Fen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1",
         ""},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.lines.front());
        started_engine engine;
        for (const std::string& line : c.lines) engine.send(line);
        engine.send(c.command);
        std::vector<std::string> answer;
        while (auto line = engine.read_line(10000ms)) {
            answer.push_back(*line);
            if (line->rfind(c.last, 0) == 0) break;
        }
        ASSERT_FALSE(answer.empty());
        ASSERT_EQ(answer.back().rfind(c.last, 0), 0u) << answer.back();
        bool wanted = !*c.wanted, unwanted = false;
        for (const std::string& line : answer) {
            wanted |= *c.wanted && line.find(c.wanted) != std::string::npos;
            unwanted |= *c.unwanted && line.find(c.unwanted) != std::string::npos;
        }
        EXPECT_TRUE(wanted) << c.wanted;
        EXPECT_FALSE(unwanted) << c.unwanted;
    }
}

TEST(CommandLoop, QuitEndsWithStatusZero) {
    engine_process engine;
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(CommandLoop, EndOfInputEndsWithStatusZeroAtOnce) {
    engine_process engine;
    ASSERT_TRUE(engine.skip_banner());
    engine.send("isready");
    engine.close_input();
    EXPECT_EQ(engine.read_line(), "readyok");
    EXPECT_EQ(engine.wait_exit(2000ms), 0);
}

TEST(CommandLoop, LastLineWithoutLineFeedIsStillHandled) {
    engine_process engine;
    ASSERT_TRUE(engine.skip_banner());
    engine.send_raw("isready");
    engine.close_input();
    EXPECT_EQ(engine.read_line(), "readyok");
    EXPECT_EQ(engine.wait_exit(2000ms), 0);
}

// Lines that are no command get no reply (commands without their arguments are refused with a word: see
// refused_input_test.cpp).
TEST(CommandLoop, UnknownEmptyAndNearMissLinesGetNoReply) {
    engine_process engine;
    ASSERT_TRUE(engine.skip_banner());
    for (const char* line : {"", " ", "hello", "isready now", " isready", "Isready", "uci x", "ucinewgam", "\t", "stop",
                             "ponderhit", "\x01\x02\xff\xfe"})
        engine.send(line);
    expect_ready_next(engine);
    EXPECT_EQ(ask_uci(engine), uci_block(256));
}

TEST(CommandLoop, CarriageReturnLineEndsAreAccepted) {
    engine_process engine;
    ASSERT_TRUE(engine.skip_banner());
    engine.send_raw("isready\r\n");
    EXPECT_EQ(engine.read_line(), "readyok");
}

TEST(CommandLoop, VeryLongLineIsSurvived) {
    engine_process engine;
    ASSERT_TRUE(engine.skip_banner());
    engine.send(std::string(200000, 'x'));
    engine.send("setoption name Hash value " + std::string(200000, '9'));
    // The line comes in pieces: the first is the option's, and its word quotes the value cut short.
    EXPECT_EQ(engine.read_line(), "info string Hash value \"" + std::string(40, '9') +
                                      "...\" refused, not a whole number from 4 to 65536: it stays 256");
    expect_ready_next(engine);
    EXPECT_EQ(ask_uci(engine), uci_block(256));
}

TEST(CommandLoop, LongLinesAreHandledInPiecesOf65535Characters) {
    engine_process engine;
    ASSERT_TRUE(engine.skip_banner());
    // The first piece is the junk and "isrea" (65535 characters, its last one dropped); "dy" is a line of its own.
    engine.send(std::string(65530, 'x') + "isready");
    // Here the piece boundary falls right after the junk and a spare character: "isready" stands alone.
    engine.send(std::string(65535, 'y') + "isready");
    EXPECT_EQ(engine.read_line(), "readyok");
    expect_ready_next(engine);
}

TEST(CommandLoop, BurstOfLinesIsAnsweredInOrder) {
    engine_process engine;
    ASSERT_TRUE(engine.skip_banner());
    std::string burst;
    for (int i = 0; i < 200; ++i) burst += "isready\nnonsense\n\n";
    burst += "uci\n";
    engine.send_raw(burst);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(engine.read_line(), "readyok") << i;
    EXPECT_EQ(engine.read_until("uciok"), uci_block(256));
}

}  // namespace
