// The modern search as a whole on small positions: results that the rules of the game fix.
#include <gtest/gtest.h>

#include <string>

#include "protocol/engine.h"
#include "protocol/limits.h"
#include "protocol/position_command.h"
#include "protocol/report.h"
#include "search/parameters.h"
#include "search/root.h"
#include "search/search_support.h"
#include "support/fen_text.h"

namespace {

using namespace velkoro;
using velkoro::testing::mirror_fen;

// The modern search of a position command with a go line, quietly; the default search afterwards.
root_state modern_search(const std::string& command, const char* go_line) {
    parameters_select(parameter_set::modern);
    testing_support::start_search_tables();
    search_new_game(engine_worker());
    positional_initialization(command.c_str());
    search_initialization(go_line);
    report_silent = true;
    search_run(engine_worker());
    report_silent = false;
    parameters_select(parameter_set::tuned);
    return engine_worker().root;
}

// Ninety-nine half-moves without a capture or a pawn move: the hundredth may still mate, at the root and deeper
// in the line (quiet moves first, then the mate), and a quiet line that mates later is drawn.
TEST(ModernSearch, AMateOnTheFiftiethMoveCountsForBothColours) {
    struct fifty_case {
        const char* fen;
        int mate_in;  // moves; 0: drawn
    };
    const fifty_case cases[] = {
        {"k7/8/1K6/8/8/8/8/7R w - - 99 80", 1},  // Rh8 mates with the hundredth half-move
        {"k7/8/2K5/8/8/8/8/7R w - - 97 80", 2},  // Kb6 Kb8, then Rh8 mates with the hundredth
        {"k7/8/2K5/8/8/8/8/7R w - - 99 80", 0},  // no mate at once: the counter draws
    };
    for (const fifty_case& c : cases)
        for (const std::string& fen : {std::string(c.fen), mirror_fen(c.fen)}) {
            const root_state r = modern_search("fen " + fen, "go depth 8");
            if (c.mate_in == 0)
                EXPECT_EQ(r.root_value, score_draw) << fen;
            else
                EXPECT_EQ(r.root_value, score_mate - (2 * c.mate_in - 1)) << fen;
        }
}

}  // namespace
