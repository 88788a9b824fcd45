// The go line as a search request: each word's field, refused values left out, and the options carried along.
#include "protocol/limits.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol/engine.h"
#include "protocol/options.h"
#include "protocol/position_command.h"
#include "protocol/startup.h"

namespace velkoro {
namespace {

// The request of a go line in the start position, what it said kept aside.
search_request request_of(const char* line, std::string* said = nullptr) {
    engine_initialization();
    positional_initialization("startpos");
    ::testing::internal::CaptureStdout();
    const search_request r = request_of_go(line);
    const std::string out = ::testing::internal::GetCapturedStdout();
    if (said) *said = out;
    return r;
}

TEST(GoRequest, EachLimitFillsItsField) {
    const search_request r = request_of(
        "go wtime 60000 btime 30000 winc 1000 binc 2000 movestogo 12 depth 9 nodes 5000 "
        "mate 4 movetime 700 ponder infinite");
    EXPECT_TRUE(r.clock_given[0] && r.clock_given[1]);
    EXPECT_EQ(r.clock[0], 60000000);
    EXPECT_EQ(r.clock[1], 30000000);
    EXPECT_EQ(r.increment[0], 1000000);
    EXPECT_EQ(r.increment[1], 2000000);
    EXPECT_EQ(r.moves_to_go, 12);
    EXPECT_EQ(r.depth, 9);
    EXPECT_EQ(r.nodes, 5000u);
    EXPECT_EQ(r.mate, 4);
    EXPECT_EQ(r.move_time, 700000);
    EXPECT_TRUE(r.ponder);
    EXPECT_TRUE(r.infinite);

    const search_request none = request_of("go");
    EXPECT_FALSE(none.clock_given[0] || none.clock_given[1] || none.ponder || none.infinite);
    EXPECT_EQ(none.depth, 0);
    EXPECT_EQ(none.nodes, 0u);
    EXPECT_EQ(none.move_time, time_none);
}

// Depth 0 and 1 both ask for one ply, node and mate counts are at least one, a mate at most 127 moves, moves to go
// up to ten thousand, and every value within a bound that keeps the time products in range.
TEST(GoRequest, ValuesAreBoundedToWhatTheSearchCanTake) {
    EXPECT_EQ(request_of("go depth 0").depth, 1);
    EXPECT_EQ(request_of("go depth 1").depth, 1);
    EXPECT_EQ(request_of("go nodes 0").nodes, 1u);
    EXPECT_EQ(request_of("go mate 0").mate, 1);
    EXPECT_EQ(request_of("go mate 500").mate, 127);
    EXPECT_EQ(request_of("go wtime 1 movestogo 99999999999").moves_to_go, 10000);
    EXPECT_EQ(request_of("go wtime 1 movestogo -7").moves_to_go, 0);  // refused: only a clock may be negative
    EXPECT_EQ(request_of("go wtime 99999999999999999999").clock[0], int64_t{2147483647} * 1000);
    EXPECT_EQ(request_of("go wtime -5000").clock[0], -5000000);  // a clock may run below zero
}

// A value that is no number, a negative count or a keyword without its value is refused with a line that says so;
// the rest of the line stands.
TEST(GoRequest, ARefusedValueIsSaidAndLeftOut) {
    std::string said;
    const search_request r = request_of("go wtime 5000 btime abc movetime -4 depth", &said);
    EXPECT_TRUE(r.clock_given[0]);
    EXPECT_EQ(r.clock[0], 5000000);
    EXPECT_FALSE(r.clock_given[1]);
    EXPECT_EQ(r.move_time, time_none);
    EXPECT_EQ(r.depth, 0);
    EXPECT_NE(said.find("btime abc refused"), std::string::npos) << said;
    EXPECT_NE(said.find("movetime -4 refused"), std::string::npos) << said;
    EXPECT_NE(said.find("go depth without a value"), std::string::npos) << said;
}

// searchmoves lists the legal moves named, each once, up to the first word that is no move.
TEST(GoRequest, SearchMovesKeepsTheLegalOnesOnce) {
    const search_request r = request_of("go searchmoves e2e4 e2e5 d2d4 e2e4 g1f3 depth 3");
    ASSERT_EQ(r.move_count, 3);
    EXPECT_EQ(r.moves[0], legal_move_of_token("e2e4"));
    EXPECT_EQ(r.moves[1], legal_move_of_token("d2d4"));
    EXPECT_EQ(r.moves[2], legal_move_of_token("g1f3"));
    EXPECT_EQ(r.depth, 3);
    EXPECT_EQ(request_of("go searchmoves e2e5 a1a8").move_count, 0);
}

// The options that bear on a search travel with the request: lines, the lag, pondering and what a ponderhit does.
TEST(GoRequest, TheOptionsOfASearchComeAlong) {
    engine_initialization();
    options_initialization();
    MULTI_PV = 3;
    MOVE_OVERHEAD = 250;
    PONDER = 1;
    MPH = 3;
    const search_request r = request_of("go wtime 1000");
    EXPECT_EQ(r.lines, 3);
    EXPECT_EQ(r.move_overhead, 250000);
    EXPECT_TRUE(r.ponder_allowed);
    EXPECT_EQ(r.ponderhit_mode, 3);
    EXPECT_EQ(r.elo, 0);
    options_initialization();
    EXPECT_EQ(request_of("go").lines, 1);
    EXPECT_EQ(request_of("go").move_overhead, move_overhead_default * 1000);
}

}  // namespace
}  // namespace velkoro
