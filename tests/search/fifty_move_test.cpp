// Every search on the last move of the fifty: a mate given with the hundredth half-move is a mate, not a draw.
#include <gtest/gtest.h>

#include <string>

#include "search/parameters.h"
#include "search/search_support.h"
#include "support/fen_text.h"

namespace {

using namespace velkoro;
using velkoro::testing::mirror_fen;
using velkoro::testing_support::root_value_of;

// Ninety-nine half-moves without a capture or a pawn move: the hundredth may still mate, at the root's child
// (searched in full, or at depth 1 in the quiescence search) and deeper in the line (quiet moves first, then the
// mate); a quiet line that mates later is drawn.
TEST(FiftyMoveRule, AMateWithTheHundredthHalfMoveCountsInEverySearchForBothColours) {
    struct fifty_case {
        const char* fen;
        const char* go_line;
        int mate_in;  // moves; 0: drawn
    };
    const fifty_case cases[] = {
        {"k7/8/1K6/8/8/8/8/7R w - - 99 80", "go depth 8", 1},  // Rh8 mates with the hundredth half-move
        {"k7/8/1K6/8/8/8/8/7R w - - 99 80", "go depth 1", 1},  // the mate seen by the quiescence search
        {"k7/8/2K5/8/8/8/8/7R w - - 97 80", "go depth 8", 2},  // Kb6 Kb8, then Rh8 mates with the hundredth
        {"k7/8/2K5/8/8/8/8/7R w - - 99 80", "go depth 8", 0},  // no mate at once: the counter draws
    };
    const struct {
        parameter_set set;
        const char* name;
    } searches[] = {
        {parameter_set::design, "design"}, {parameter_set::tuned, "tuned"}, {parameter_set::modern, "modern"}};
    for (const auto& s : searches)
        for (const fifty_case& c : cases)
            for (const std::string& fen : {std::string(c.fen), mirror_fen(c.fen)}) {
                SCOPED_TRACE(std::string(s.name) + " " + c.go_line + " " + fen);
                const int v = root_value_of(s.set, fen, c.go_line);
                EXPECT_EQ(v, c.mate_in ? score_mate - (2 * c.mate_in - 1) : score_draw);
            }
}

}  // namespace
