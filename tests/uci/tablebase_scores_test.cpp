// Scores in table endings end to end: a position of every 3- and 4-man material class, one line and three, short
// and long searches. Each score line shows its move's result in the tables (cp 28000, a draw about 0, cp -28000)
// or a mate for the side the tables make win and no sooner than they allow, with certain win-draw-loss rates.
// Unloading the tables writes nothing on standard error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board/position.h"
#include "movegen/legal.h"
#include "protocol/engine.h"
#include "protocol/fen.h"
#include "protocol/position_command.h"
#include "search/tablebase.h"
#include "support/fen_board.h"
#include "support/tablebase_support.h"
#include "uci/engine_process.h"
#include "uci/uci_session.h"

namespace {

using namespace velkoro::testing::uci_session;
using velkoro::testing::engine_process;
using velkoro::testing::first_fields;
using velkoro::testing::placement_of;

// The 35 classes: one piece against the bare king, two against it, one against one.
std::vector<std::pair<std::string, std::string>> material_classes() {
    const std::string kinds = "QRBNP";
    std::vector<std::pair<std::string, std::string>> classes;
    for (size_t a = 0; a < kinds.size(); ++a) {
        classes.push_back({std::string("K") + kinds[a], "K"});
        for (size_t b = a; b < kinds.size(); ++b) {
            classes.push_back({std::string("K") + kinds[a] + kinds[b], "K"});
            classes.push_back({std::string("K") + kinds[a], std::string("K") + kinds[b]});
        }
    }
    return classes;
}

// The men of both sides on random squares (pawns off the first and last ranks, the kings apart), either colour
// the stronger, either to move.
std::string random_placement(const std::string& strong, const std::string& weak, std::mt19937& rng) {
    for (;;) {
        char board[64];
        std::fill_n(board, 64, '.');
        const bool strong_white = rng() % 2;
        int kings[2] = {0, 0};
        for (int side = 0; side < 2; ++side) {
            const bool white = (side == 0) == strong_white;
            for (const char c : side == 0 ? strong : weak) {
                int square = 0;
                do square = static_cast<int>(rng() % 64);
                while (board[square] != '.' || (c == 'P' && (square < 8 || square >= 56)));
                board[square] = white ? c : static_cast<char>(c - 'A' + 'a');
                if (c == 'K') kings[white ? 0 : 1] = square;
            }
        }
        if (std::abs(kings[0] % 8 - kings[1] % 8) <= 1 && std::abs(kings[0] / 8 - kings[1] / 8) <= 1) continue;
        return placement_of(board) + (rng() % 2 ? " w" : " b") + " - - 0 1";
    }
}

std::string fen_now() {
    char text[128];
    return velkoro::fen_text(velkoro::game_board(), text);
}

// The set-up keeps the position as written, the side not to move is not in check, and the side to move has a move.
bool playable(const std::string& fen) {
    using velkoro::Black, velkoro::White;
    velkoro::testing::place_fen(fen);  // the set-up would say why it refuses a king in check
    velkoro::board_state& b = velkoro::game_board();
    const bool white = b.position.white_to_move;
    if (white ? velkoro::king_attacked<Black>(b.position) : velkoro::king_attacked<White>(b.position)) return false;
    velkoro::positional_initialization(("fen " + fen).c_str());
    if (first_fields(fen_now(), 2) != first_fields(fen, 2)) return false;
    uint16_t moves[velkoro::move_list_any_size];
    return (white ? velkoro::legal_move_list<White>(b, moves) : velkoro::legal_move_list<Black>(b, moves)) > 0;
}

// One score line of a report.
struct score_line {
    int multipv = 1;
    bool mate = false;
    int value = 0;
    std::string bound;  // "lowerbound", "upperbound" or empty
    std::string wdl;    // "W D L"
    std::string move;   // the first of the line
};

std::optional<score_line> parse_score(const std::string& line) {
    if (!starts_with(line, "info depth") || line.find(" score ") == std::string::npos) return std::nullopt;
    score_line s;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        if (word == "multipv") {
            in >> s.multipv;
        } else if (word == "score") {
            std::string kind;
            in >> kind >> s.value;
            s.mate = kind == "mate";
        } else if (word == "lowerbound" || word == "upperbound") {
            s.bound = word;
        } else if (word == "wdl") {
            std::string w, d, l;
            in >> w >> d >> l;
            s.wdl = w + " " + d + " " + l;
        } else if (word == "pv") {
            in >> s.move;
        }
    }
    return s;
}

// A root move's result for the side that plays it, by the tables (the fifty-move rule's draws are draws), and
// the distance to zeroing of the position it leaves: at most its distance to mate.
struct move_result {
    int outcome = 0;  // 1 win, 0 draw, -1 loss
    int dtz = 0;
    bool mates = false;  // the move gives mate
};

class table_scores : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder = velkoro::testing::tables_folder();
        fathom = velkoro::testing::fathom_command();
        if (!velkoro::tablebase_built() || folder.empty() || fathom.empty()) return;
        // Per class, the first playable placement the tables call won or lost, else the first playable one.
        std::mt19937 rng(20260);
        for (const auto& [strong, weak] : material_classes()) {
            std::string chosen;
            for (int attempt = 0; attempt < 40; ++attempt) {
                const std::string fen = random_placement(strong, weak, rng);
                if (!playable(fen)) continue;
                const auto answer = velkoro::testing::fathom_probe(fathom, folder, fen);
                if (!answer || answer->mated) continue;
                if (chosen.empty() || std::abs(answer->wdl) == 2) chosen = fen;
                if (std::abs(answer->wdl) == 2) break;
            }
            if (!chosen.empty()) positions.push_back(chosen);
        }
    }

    void SetUp() override {
        if (!velkoro::tablebase_built()) GTEST_SKIP() << "built without the table prober (libfathom-dev)";
        if (folder.empty()) GTEST_SKIP() << "no 3- and 4-man tables at $VELKORO_SYZYGY_PATH or ../shared/syzygy";
        if (fathom.empty()) GTEST_SKIP() << "no fathom command (Debian package fathom)";
        ASSERT_EQ(positions.size(), material_classes().size());
    }

    static engine_process& started(engine_process& engine) {
        EXPECT_TRUE(engine.skip_banner());
        engine.send("setoption name SyzygyPath value " + folder);
        engine.send("setoption name UCI_ShowWDL value true");
        return engine;
    }

    move_result result_of(const std::string& fen, const std::string& move) {
        const std::string key = fen + " " + move;
        if (const auto known = results.find(key); known != results.end()) return known->second;
        velkoro::positional_initialization(("fen " + fen).c_str());
        EXPECT_NE(velkoro::legal_move_of_token(move.c_str()), 0u) << fen << ": " << move << " is no legal move";
        velkoro::positional_initialization(("fen " + fen + " moves " + move).c_str());
        move_result result;
        if (velkoro::square_count(velkoro::game_board().position.occupied) > 2) {
            const auto answer = velkoro::testing::fathom_probe(fathom, folder, fen_now());
            EXPECT_TRUE(answer) << fen << " " << move;
            if (answer && answer->mated) {
                result = {1, 0, true};
            } else if (answer) {
                result = {answer->wdl == -2 ? 1 : answer->wdl == 2 ? -1 : 0, answer->dtz, false};
            }
        }
        return results[key] = result;
    }

    // A score line against its move's result.
    void expect_true(const score_line& s, const std::string& fen, const std::string& context) {
        const move_result r = result_of(fen, s.move);
        EXPECT_EQ(s.wdl, r.outcome > 0 ? "1000 0 0" : r.outcome < 0 ? "0 0 1000" : "0 1000 0") << context;
        if (!s.mate) {
            if (r.outcome == 0)
                EXPECT_LE(std::abs(s.value), 2) << context;
            else
                EXPECT_EQ(s.value, 28000 * r.outcome) << context;
            EXPECT_EQ(s.bound, "") << context;
            return;
        }
        ASSERT_NE(r.outcome, 0) << "a mate in a drawn line: " << context;
        ASSERT_EQ(s.value > 0, r.outcome > 0) << "a mate for the side that loses: " << context;
        if (r.mates) {
            EXPECT_EQ(s.value, 1) << context;
        } else {
            // Mate in N leaves the other side mated within 2N - 2 plies, mated in N mates within 2N - 1; no
            // capture, pawn move or mate comes later than the mate, so the distance to zeroing is no longer.
            EXPECT_LE(r.dtz, s.value > 0 ? 2 * s.value - 2 : -2 * s.value - 1) << context;
        }
    }

    // One search of `fen` with `lines` lines for `movetime` ms: every score line true, the last one before the
    // best move among them, the first line and the best move keeping the root's result.
    void search_checked(engine_process& engine, const std::string& fen, int lines, int movetime) {
        const std::string context =
            fen + " at MultiPV " + std::to_string(lines) + ", " + std::to_string(movetime) + " ms";
        engine.send("setoption name MultiPV value " + std::to_string(lines));
        engine.send("position fen " + fen);
        engine.send("go movetime " + std::to_string(movetime));
        const std::vector<std::string> output = until_best_move(engine);
        ASSERT_GE(output.size(), 2u) << context;
        ASSERT_TRUE(parse_score(output[output.size() - 2])) << context << ": " << output[output.size() - 2];
        std::map<int, score_line> last;
        for (const std::string& line : output)
            if (const auto s = parse_score(line)) {
                expect_true(*s, fen, context + ": " + line);
                last[s->multipv] = *s;
            }
        const auto root = velkoro::testing::fathom_probe(fathom, folder, fen);
        ASSERT_TRUE(root && last.count(1)) << context;
        const int outcome = root->wdl == 2 ? 1 : root->wdl == -2 ? -1 : 0;
        EXPECT_EQ(result_of(fen, last[1].move).outcome, outcome) << context;
        EXPECT_EQ(result_of(fen, best_of(output)).outcome, outcome) << context;
    }

    static inline std::string folder, fathom;
    static inline std::vector<std::string> positions;
    std::map<std::string, move_result> results;
};

// The two endings that once ended on "mate -2566 lowerbound" and "mate -2815 lowerbound".
const char* const reproductions[] = {"8/8/8/8/1k6/8/2p5/K3R3 w - - 0 1", "8/8/4k3/8/8/3K4/3P4/8 w - - 0 1"};

TEST_F(table_scores, every_class_in_short_searches_of_one_line) {
    engine_process engine;
    started(engine);
    for (const std::string& fen : positions) search_checked(engine, fen, 1, 100);
}

TEST_F(table_scores, every_class_in_short_searches_of_three_lines) {
    engine_process engine;
    started(engine);
    for (const std::string& fen : positions) search_checked(engine, fen, 3, 100);
}

TEST_F(table_scores, long_searches_of_some_classes) {
    engine_process engine;
    started(engine);
    for (size_t i = 0; i < positions.size(); i += 7)
        for (const int lines : {1, 3}) search_checked(engine, positions[i], lines, 1000);
}

TEST_F(table_scores, long_searches_of_the_reproductions) {
    engine_process engine;
    started(engine);
    for (const char* fen : reproductions) {
        search_checked(engine, fen, 1, 1000);
        search_checked(engine, fen, 1, 2500);
        search_checked(engine, fen, 3, 1000);
    }
}

TEST_F(table_scores, unloading_after_probes_writes_nothing_on_standard_error) {
    char pattern[] = "/tmp/velkoro-stderr-XXXXXX";
    const int descriptor = mkstemp(pattern);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    {
        engine_process engine("/bin/sh", {"-c", std::string("exec '") + VELKORO_BINARY + "' 2>'" + pattern + "'"});
        started(engine);
        // Probes map tables at the root and in the search; each change of path unmaps them.
        for (const char* path : {"<empty>", folder.c_str(), folder.c_str(), ""}) {
            engine.send("position fen " + std::string(reproductions[1]));
            engine.send("go depth 12");
            EXPECT_FALSE(until_best_move(engine).empty());
            engine.send(std::string("setoption name SyzygyPath value ") + path);
        }
        engine.send("quit");
        EXPECT_TRUE(engine.wait_exit());
    }
    std::ifstream written(pattern);
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "");
    unlink(pattern);
}

}  // namespace
