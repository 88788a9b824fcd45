// Short mates found at their true distance by every search, for both colours, where a slower mate is on offer too.
#include <gtest/gtest.h>

#include <string>

#include "search/modern_parameters.h"
#include "search/parameters.h"
#include "search/search_support.h"
#include "support/fen_text.h"

namespace {

using namespace velkoro;
using velkoro::testing::mirror_fen;
using velkoro::testing_support::root_value_of;

// Once one root move mates, a later one that mates sooner is searched against a window whose bound is a mate of
// the defender: no cut of the defender's node may answer that bound with an evaluation.
TEST(ShortMates, EverySearchFindsTheShortestMateForBothColours) {
    struct mate_case {
        const char* fen;
        const char* go_line;
        int mate_in;  // moves; negative: the side to move is mated
    };
    const mate_case cases[] = {
        {"6rk/6pp/8/6N1/8/8/8/1Q4K1 w - - 0 1", "go depth 4", 1},  // a smothered mate
        {"k7/8/2K5/8/8/8/8/n6R w - - 0 80", "go depth 8", 2},      // Kb6, then Rh8; Rxa1 mates in three
        {"k7/p7/1p6/8/8/8/8/1K4QR w - - 0 1", "go depth 8", 2},    // Qg7, then Rh8; a check first mates later
        {"r6k/6pp/7N/8/8/1Q6/8/6K1 w - - 0 1", "go depth 6", 2},   // Qg8+ Rxg8, then Nf7
        {"1k6/8/1K6/8/8/8/8/3R4 b - - 0 1", "go depth 6", -2},     // mated in two
        {"2k5/8/8/2K5/8/8/8/7R w - - 0 1", "go depth 14", 3},      // king and rook, slower mates on offer
    };
    // The modern search also with the techniques it leaves off, at the middle of the ranges a tuner may use; the
    // check extension still for every check (without it for a check that gives up material, the mate behind the
    // queen given up on g8 comes later than these depths).
    modern_parameters all_on = modern_defaults;
    for (const modern_parameter_range& r : modern_ranges)
        if (modern_defaults.*r.field == 0 && r.low == 0) all_on.*r.field = (r.high + 1) / 2;
    all_on.check_extension_see = 0;
    const struct {
        parameter_set set;
        modern_parameters modern;
        const char* name;
    } searches[] = {{parameter_set::design, modern_defaults, "design"},
                    {parameter_set::tuned, modern_defaults, "tuned"},
                    {parameter_set::modern, modern_defaults, "modern"},
                    {parameter_set::modern, all_on, "modern, every technique on"}};
    for (const auto& s : searches) {
        MODERN = s.modern;
        for (const mate_case& c : cases)
            for (const std::string& fen : {std::string(c.fen), mirror_fen(c.fen)}) {
                SCOPED_TRACE(std::string(s.name) + " " + c.go_line + " " + fen);
                const int expected = c.mate_in > 0 ? score_mate - (2 * c.mate_in - 1) : -2 * c.mate_in - score_mate;
                EXPECT_EQ(root_value_of(s.set, fen, c.go_line), expected);
            }
    }
    MODERN = modern_defaults;
}

}  // namespace
