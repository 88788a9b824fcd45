// The search driver from inside: the root after a search stopped anywhere, obvious moves, the analysis stack.
#include "search/root.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/make.h"
#include "board/position.h"
#include "eval/evaluation.h"
#include "movegen/generators.h"
#include "protocol/engine.h"
#include "protocol/limits.h"
#include "protocol/position_command.h"
#include "protocol/report.h"
#include "protocol/uci.h"
#include "search/parameters.h"
#include "search/request.h"
#include "search/search_support.h"
#include "search/state.h"
#include "search/variation.h"
#include "support/fen_text.h"

namespace {

using namespace velkoro;
using velkoro::testing::mirror_fen;

// These cases are the root of the tuned and the original set (search/root.cpp); the modern search's root has its
// own in modern_search_test.cpp.
void set_up(const std::string& command) {
    parameters_select(parameter_set::tuned);
    testing_support::start_search_tables();
    positional_initialization(command.c_str());
}

void quiet_search(const char* go_line, int64_t hard_limit = time_unbounded) {
    search_initialization(go_line);
    if (hard_limit != time_unbounded) engine_worker().limits.time_max = hard_limit;
    report_silent = true;
    search_run(engine_worker());
    report_silent = false;
}

uint32_t code(const char* text) {
    return static_cast<uint32_t>(((text[0] - 'a') + 8 * (text[1] - '1')) << 6 |
                                 ((text[2] - 'a') + 8 * (text[3] - '1')));
}

// Whether `move` is a legal move of the side to move here.
bool legal_here(uint32_t move) {
    const bool white = game_board().position.white_to_move;
    if (move == 0 || !(white ? ensure_white(game_board(), move) : ensure_black(game_board(), move))) return false;
    white ? do_white(game_board(), static_cast<uint16_t>(move)) : do_black(game_board(), static_cast<uint16_t>(move));
    valuation(game_board(), engine_worker().eval, valuation_lowest, valuation_highest, 0);
    const bool legal = (white ? game_board().current->white_in_check : game_board().current->black_in_check) == 0;
    white ? cancel_white(game_board(), static_cast<uint16_t>(move))
          : cancel_black(game_board(), static_cast<uint16_t>(move));
    return legal;
}

TEST(RootSearch, AStopDeepInTheTreeLeavesTheRootAsItWas) {
    const std::string fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    for (const std::string& position : {fen, mirror_fen(fen)}) {
        set_up("fen " + position + " moves a1b1");
        const position_record before = game_board().position;
        const uint64_t key = game_board().current->key;
        const int height = game_board().stack_height;
        quiet_search("go depth 40", 40000);  // the hard limit stops it from a poll inside some node
        EXPECT_EQ(game_board().current, game_board().dynamic_initial + 1) << position;
        EXPECT_EQ(game_board().current->key, key) << position;
        EXPECT_EQ(game_board().stack_height, height) << position;
        EXPECT_EQ(game_board().stack[game_board().stack_height], key) << position;
        EXPECT_EQ(memcmp(&before, &game_board().position, sizeof before), 0) << position;
        // The search's own stack is left blank for the next one.
        for (const ply_state& s : engine_worker().search.stack) {
            EXPECT_EQ(s.killer_1 | s.killer_2 | s.move, 0) << position;
            EXPECT_EQ(s.static_eval, no_score) << position;
        }
        ASSERT_TRUE(legal_here(static_cast<uint32_t>(engine_worker().root.root_move))) << position;
        if (engine_worker().root.ponder_move) {
            const uint16_t best = static_cast<uint16_t>(engine_worker().root.root_move);
            game_board().position.white_to_move ? do_white(game_board(), best) : do_black(game_board(), best);
            valuation(game_board(), engine_worker().eval, valuation_lowest, valuation_highest, 0);
            EXPECT_TRUE(legal_here(static_cast<uint32_t>(engine_worker().root.ponder_move))) << position;
            game_board().position.white_to_move ? cancel_black(game_board(), best) : cancel_white(game_board(), best);
        }
    }
}

TEST(RootSearch, TheOnlyLegalMoveIsPlayedAndObvious) {
    const std::string fen = "7k/8/8/8/8/8/6q1/7K w - - 0 1";
    for (const bool mirrored : {false, true}) {
        set_up("fen " + (mirrored ? mirror_fen(fen) : fen));
        quiet_search("go depth 2");
        EXPECT_EQ(static_cast<uint32_t>(engine_worker().root.root_move), code(mirrored ? "h8g7" : "h1g2"));
        EXPECT_EQ(engine_worker().root.EASY, 1);
        EXPECT_EQ(engine_worker().root.ROOT_LIST_MOVE[1], 0u);
    }
}

TEST(RootSearch, AnalysisCountsOnlyGamePositionsSeenTwice) {
    // The root is the start position again; in a game its one earlier visit counts, in analysis it does not.
    const char* once = "startpos moves g1f3 g8f6 f3g1 f6g8";
    set_up(once);
    quiet_search("go depth 1");
    EXPECT_EQ(game_board().stack[0], 0u);
    set_up(once);
    quiet_search("go depth 1 wtime 5000 btime 5000");
    EXPECT_NE(game_board().stack[0], 0u);
    // Twice before the root: the earlier occurrence stays in analysis as well, the later one is blanked.
    set_up("startpos moves g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8");
    quiet_search("go depth 1");
    EXPECT_NE(game_board().stack[0], 0u);
    EXPECT_EQ(game_board().stack[4], 0u);
}

TEST(RootSearch, TheSettledTableMoveIsPlayedWithoutIterationsOnceInARow) {
    // In check with one legal reply: the exclusion search without it finds nothing, so the table move stands.
    const std::string fen = "7k/8/8/8/8/8/6q1/7K w - - 0 1";
    for (const bool mirrored : {false, true}) {
        const uint32_t only = code(mirrored ? "h8g7" : "h1g2");
        set_up("fen " + (mirrored ? mirror_fen(fen) : fen));
        Zobrist_accurate(engine_worker().table, ply(engine_worker()), game_board().current->key, only, 30, 17);
        engine_worker().root.hole_previous = 20;
        engine_worker().root.root_rapid = 1;
        quiet_search("go wtime 60000 btime 60000");
        EXPECT_EQ(static_cast<uint32_t>(engine_worker().root.root_move), only);
        EXPECT_EQ(engine_worker().root.root_hole, 30);  // the table's depth: no iteration ran
        EXPECT_EQ(engine_worker().root.root_value, 17);
        EXPECT_EQ(engine_worker().root.root_rapid, 0);
        // The next search of the same position, table entry still there, may not answer from it again.
        quiet_search("go depth 2 wtime 60000 btime 60000");
        EXPECT_EQ(engine_worker().root.root_hole, 4);
        EXPECT_EQ(engine_worker().root.root_rapid, 1);
        // Nor may an analysis.
        engine_worker().root.hole_previous = 20;
        quiet_search("go depth 2");
        EXPECT_EQ(engine_worker().root.root_hole, 4);
    }
}

// Stores `reply` as the PV-table move of the position after `line` (moves from the root), then takes the line back.
void store_pv_reply(const std::vector<const char*>& line, const char* reply) {
    for (const char* move : line) {
        game_board().position.white_to_move ? do_white(game_board(), static_cast<uint16_t>(code(move)))
                                            : do_black(game_board(), static_cast<uint16_t>(code(move)));
        valuation(game_board(), engine_worker().eval, valuation_lowest, valuation_highest, 0);
    }
    Zobrist_accurate(engine_worker().table, ply(engine_worker()), game_board().current->key, code(reply), 8, 0);
    unwind_to_root(engine_worker());
}

std::string report_line(int32_t alpha, int32_t value, int32_t beta) {
    ::testing::internal::CaptureStdout();
    report_best_line(engine_worker(), alpha, value, beta);
    return ::testing::internal::GetCapturedStdout();
}

TEST(RootReport, VariationFromThePvTableStopsAtARepetitionOrABadMove) {
    testing_support::search_root("startpos");
    // Knights out and back: the fourth move returns to the root, whose own entry would start the cycle again.
    store_pv_reply({}, "g1f3");
    store_pv_reply({"g1f3"}, "g8f6");
    store_pv_reply({"g1f3", "g8f6"}, "f3g1");
    store_pv_reply({"g1f3", "g8f6", "f3g1"}, "f6g8");
    const uint64_t root_key = game_board().current->key;
    engine_worker().root.root_move = static_cast<int32_t>(code("g1f3"));
    engine_worker().root.root_hole = 8;
    engine_worker().root.ponder_move = 0;
    const std::string exact = report_line(-100, 20, 100);
    EXPECT_NE(exact.find("score cp 20 time "), std::string::npos) << exact;
    EXPECT_NE(exact.find(" pv g1f3 g8f6 f3g1 f6g8\n"), std::string::npos) << exact;
    EXPECT_EQ(exact.rfind("info depth 4 seldepth ", 0), 0u) << exact;
    EXPECT_EQ(static_cast<uint32_t>(engine_worker().root.ponder_move), code("g8f6"));
    EXPECT_EQ(game_board().current, game_board().dynamic_initial + 1);
    EXPECT_EQ(game_board().current->key, root_key);
    // A stored reply that is no move of its position ends the variation there.
    store_pv_reply({"g1f3", "g8f6"}, "e2e5");
    const std::string lower = report_line(-100, 100, 100);
    EXPECT_NE(lower.find("score cp 100 lowerbound time "), std::string::npos) << lower;
    EXPECT_NE(lower.find(" pv g1f3 g8f6\n"), std::string::npos) << lower;
    const std::string upper = report_line(-100, -100, 100);
    EXPECT_NE(upper.find("score cp -100 upperbound time "), std::string::npos) << upper;
}

}  // namespace

namespace {

TEST(RootReport, VariationEndsAtAFiftyMoveDrawAndAGameRepetition) {
    // The first quiet move ends the fifty moves: nothing after it is shown.
    testing_support::search_root("fen 7k/8/8/8/8/8/8/K5R1 w - - 99 80");
    store_pv_reply({}, "g1g2");
    store_pv_reply({"g1g2"}, "h8h7");
    engine_worker().root.root_move = static_cast<int32_t>(code("g1g2"));
    engine_worker().root.root_hole = 8;
    engine_worker().root.ponder_move = 0;
    std::string report = report_line(-100, 20, 100);
    EXPECT_NE(report.find(" pv g1g2\n"), std::string::npos) << report;
    EXPECT_EQ(engine_worker().root.ponder_move, 0);
    // The knights' return repeats a position of the game, not of the line.
    testing_support::search_root("startpos moves g1f3 g8f6");
    store_pv_reply({}, "f3g1");
    store_pv_reply({"f3g1"}, "f6g8");
    store_pv_reply({"f3g1", "f6g8"}, "g1f3");
    engine_worker().root.root_move = static_cast<int32_t>(code("f3g1"));
    report = report_line(-100, 20, 100);
    EXPECT_NE(report.find(" pv f3g1 f6g8\n"), std::string::npos) << report;
}

}  // namespace

namespace {

// The last report of a search stopped in an aspiration re-search: the failed bound, marked as one.
TEST(RootReport, TheLastLineMarksAScoreKnownOnlyAsABound) {
    testing_support::search_root("startpos");
    // The limits of a one-line search, and no root lines or table ranks left by an earlier one: several lines
    // would be reported instead.
    search_prepare(engine_worker(), search_request{});
    engine_worker().root = root_state{};
    engine_worker().tablebase.count = 0;
    engine_worker().root.root_move = static_cast<int32_t>(code("e2e4"));
    engine_worker().root.root_hole = 8;
    engine_worker().root.ponder_move = 0;
    const struct {
        int8_t bound;
        const char* shown;
    } cases[] = {{0, "score cp 35 time "}, {1, "score cp 35 lowerbound time "}, {-1, "score cp 35 upperbound time "}};
    for (const auto& c : cases) {
        engine_worker().root.root_value = 35;
        engine_worker().root.root_bound = c.bound;
        ::testing::internal::CaptureStdout();
        report_end(engine_worker());
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.shown), std::string::npos) << int{c.bound} << ": " << out;
    }
    engine_worker().root.root_bound = 0;
}

}  // namespace

namespace {

// Nodes of one search of `go_line` from a new game's tables, its lines printed or not.
uint64_t nodes_of(const std::string& fen, const char* go_line, bool printed) {
    new_game_reset();
    search_new_game(engine_worker());
    set_up("fen " + fen);
    search_initialization(go_line);
    report_silent = !printed;
    ::testing::internal::CaptureStdout();
    search_run(engine_worker());
    const std::string out = ::testing::internal::GetCapturedStdout();
    report_silent = false;
    if (printed) {
        EXPECT_NE(out.find(" pv "), std::string::npos) << "no line walked: " << out;
    }
    return nodes_searched(engine_worker());
}

// A line shown between two root moves walks its variation on the search's own board, through the records the
// search reads as its own: the search goes on exactly as if nothing had been printed, in every search.
TEST(RootReport, PrintingALineLeavesTheSearchAsItWas) {
    const std::string kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    for (const parameter_set set : {parameter_set::tuned, parameter_set::design, parameter_set::modern}) {
        parameters_select(set);
        EXPECT_EQ(nodes_of(kiwipete, "go depth 9", true), nodes_of(kiwipete, "go depth 9", false))
            << "set " << static_cast<int>(set);
    }
    parameters_select(parameter_set_default);
}

}  // namespace
