// The modern search's move picker: every move once, whatever the table move, the killers and the counter move say.
#include "search/modern_picker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/position.h"
#include "movegen/generators.h"
#include "search/modern_parameters.h"
#include "search/search_support.h"
#include "search/worker.h"
#include "support/fen_board.h"
#include "support/fen_text.h"

namespace {

using namespace velkoro;
using modern::move_picker;
using modern::pick;

// A move of the position in plain text (e2e4) turned into its code, as the generator writes it.
uint32_t code_of(const std::string& text, const std::vector<uint32_t>& moves) {
    const int from = (text[0] - 'a') + 8 * (text[1] - '1'), to = (text[2] - 'a') + 8 * (text[3] - '1');
    for (const uint32_t m : moves)
        if (move_from(m) == from && move_to(m) == to) return m;
    return make_move(from, to);  // no move here: the picker must refuse it
}

template <Color Us>
std::vector<uint32_t> generated(search_worker& w, pick mode) {
    const board_state& b = w.board;
    move_entry list[2 * move_list_any_size];
    move_entry* end = list;
    if (mode == pick::evasion) {
        end = evasion_moves<Us>(b, list, ~bitboard{0});
    } else {
        end = capture_moves<Us>(b, list, b.position.bitboard[colour_traits<Us>::enemy]);
        if (mode == pick::main) end = ordinary_moves<Us>(b, w.moves, end);
    }
    std::vector<uint32_t> moves;
    for (move_entry* p = list; p != end; ++p) moves.push_back(*p & move_code_mask);
    std::sort(moves.begin(), moves.end());
    return moves;
}

template <Color Us>
std::vector<uint32_t> picked(search_worker& w, pick mode, uint32_t tt) {
    move_picker<Us> picker(w, w.modern.at(1), mode, tt);
    std::vector<uint32_t> moves;
    bool known_check;
    while (const uint32_t m = picker.next(known_check)) moves.push_back(m);
    std::sort(moves.begin(), moves.end());
    return moves;
}

struct picker_case {
    const char* fen;
    const char* tt;  // table move, killers and the counter move; any of them may be no move of the position
    const char* killer_1;
    const char* killer_2;
    const char* counter;
};

// Quiet and noisy table moves and killers, refuters that are captures, promotions or no moves at all, a
// position in check, castling and en passant.
const picker_case cases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", "g1f3", "e7e5", "b1c3"},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "e5f7", "e1g1", "d5e6", "e1c1"},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "a2a3", "a2a3", "f3f7", "e1g1"},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1", "b7a8", "b7b8", "e2d3", "e2f2"},
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6", "d2d4", "e5d6", "g1f3"},
    {"4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", "e1d2", "e1f1", "e1e2", "e1d1"},
};

TEST(ModernPicker, EveryMoveComesOnceInEachProgramForBothColours) {
    const modern_parameters saved = MODERN;
    MODERN.counter_order = 1;
    MODERN.capture_order = 1;
    MODERN.continuation_order = 1;
    for (const picker_case& c : cases) {
        for (const bool mirrored : {false, true}) {
            const std::string fen = mirrored ? velkoro::testing::mirror_fen(c.fen) : c.fen;
            testing_support::search_fen(fen);
            search_worker& w = engine_worker();
            modern::thread_state* const state = &w.modern;
            const position_record& position = w.board.position;
            const bool white = position.white_to_move;
            const bool in_check = white ? king_attacked<White>(position) : king_attacked<Black>(position);
            const std::vector<uint32_t> all = white ? generated<White>(w, pick::main) : generated<Black>(w, pick::main);
            const auto code = [&](const char* text) {
                std::string t = text;
                if (mirrored) t[1] = static_cast<char>('1' + '8' - t[1]), t[3] = static_cast<char>('1' + '8' - t[3]);
                return code_of(t, all);
            };
            // The root's frame replies to a last move whose counter move is the case's.
            modern::frame* f = state->at(1);
            f->killer[0] = static_cast<uint16_t>(code(c.killer_1));
            f->killer[1] = static_cast<uint16_t>(code(c.killer_2));
            f[-1].move = static_cast<uint16_t>(make_move(0, move_to(code(c.counter)) ^ 1));
            state->counter[position.board[move_to(f[-1].move)]][move_to(f[-1].move)] =
                static_cast<uint16_t>(code(c.counter));
            const uint32_t tt = code(c.tt);
            for (const pick mode : {pick::main, pick::quiescence, pick::evasion}) {
                if ((mode == pick::evasion) != in_check && mode != pick::quiescence) continue;
                const std::vector<uint32_t> expected = white ? generated<White>(w, mode) : generated<Black>(w, mode);
                const std::vector<uint32_t> got = white ? picked<White>(w, mode, tt) : picked<Black>(w, mode, tt);
                EXPECT_EQ(got, expected) << fen << " program " << static_cast<int>(mode);
            }
            f[-1].move = 0;
        }
    }
    MODERN = saved;
}

// A Chess960 castling onto its own rook or onto the king's own square is a quiet move: a killer of it is handed
// out once, in its killer stage, and neither dropped with the quiet list's copy nor kept as a capture.
TEST(ModernPicker, ChessNineSixtyCastlingOntoAnOccupiedTargetIsAQuietKiller) {
    const velkoro::testing::chess960_mode mode;
    for (const char* fen : {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "4k3/8/8/8/8/8/8/6KR w H - 0 1"}) {
        for (const bool mirrored : {false, true}) {
            testing_support::search_fen(mirrored ? velkoro::testing::mirror_fen(fen) : fen);
            search_worker& w = engine_worker();
            const bool white = w.board.position.white_to_move;
            const std::vector<uint32_t> all = white ? generated<White>(w, pick::main) : generated<Black>(w, pick::main);
            const auto castling =
                std::find_if(all.begin(), all.end(), [](uint32_t m) { return move_special_of(m) == special_castling; });
            ASSERT_NE(castling, all.end()) << fen;
            EXPECT_TRUE(modern::quiet(w.board.position, *castling)) << fen;
            modern::frame* f = w.modern.at(1);
            f->killer[0] = static_cast<uint16_t>(*castling);
            f->killer[1] = 0;
            EXPECT_EQ(white ? picked<White>(w, pick::main, 0) : picked<Black>(w, pick::main, 0), all) << fen;
            f->killer[0] = 0;
        }
    }
}

// The quiet moves come by their histories, the generator's order kept among equal scores, with the largest and
// smallest history values among them; a direct check comes flagged.
TEST(ModernPicker, QuietMovesComeByScoreStableAmongEqualsForBothColours) {
    const modern_parameters saved = MODERN;
    MODERN.continuation_order = 1;
    for (const bool mirrored : {false, true}) {
        const std::string fen = "4k3/8/8/8/8/8/1P4P1/R3K1NR w KQ - 0 1";
        testing_support::search_fen(mirrored ? velkoro::testing::mirror_fen(fen) : fen);
        search_worker& w = engine_worker();
        modern::thread_state& t = w.modern;
        t.clear();
        const board_state& b = w.board;
        const bool white = b.position.white_to_move;
        move_entry list[2 * move_list_any_size];
        const move_entry* end =
            white ? ordinary_moves<White>(b, w.moves, list) : ordinary_moves<Black>(b, w.moves, list);
        const modern::frame* f = t.at(1);
        // Few values, so that most scores tie; the extremes of the 16-bit tables among them.
        constexpr int16_t values[] = {32767, -32768, 0, 0, 250, 250, -1};
        struct quiet {
            int score;
            uint32_t move;
            bool check;
            bool operator==(const quiet& o) const { return move == o.move && check == o.check; }
        };
        std::vector<quiet> expected, got;
        for (const move_entry* e = list; e != end; ++e) {
            const uint32_t m = *e & move_code_mask;
            const bool check = (*e & move_flag) != 0;
            t.butterfly[white ? 0 : 1][move_from(m)][move_to(m)] = values[(e - list) % 7];
            expected.push_back({modern::quiet_score(t, b.position, f, m) + (check ? 4000 : 0), m, check});
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const quiet& x, const quiet& y) { return x.score > y.score; });
        ASSERT_TRUE(std::any_of(expected.begin(), expected.end(), [](const quiet& q) { return q.check; }));
        const auto pick_all = [&]<Color Us>() {
            move_picker<Us> picker(w, f, pick::main, 0);
            bool known_check;
            while (const uint32_t m = picker.next(known_check)) got.push_back({0, m, known_check});
        };
        white ? pick_all.template operator()<White>() : pick_all.template operator()<Black>();
        EXPECT_EQ(got, expected) << (mirrored ? "mirrored" : "");
    }
    MODERN = saved;
}

// A killer or counter move comes flagged as a check, with lmp_check_flag, exactly where the quiet list flags the
// same move; without it never.
TEST(ModernPicker, RefutersAreFlaggedAsTheQuietListFlagsThemOnlyByChoiceForBothColours) {
    const modern_parameters saved = MODERN;
    MODERN.counter_order = 1;
    // Direct checks by every kind of man, castling among the quiet moves.
    for (const char* fen : {"4k3/8/8/8/8/8/1P4P1/R3K1NR w KQ - 0 1", "4k3/8/3P4/8/2N5/8/8/R2QKB1R w KQ - 0 1"}) {
        for (const bool mirrored : {false, true}) {
            const std::string f = mirrored ? velkoro::testing::mirror_fen(fen) : fen;
            testing_support::search_fen(f);
            search_worker& w = engine_worker();
            const board_state& b = w.board;
            const bool white = b.position.white_to_move;
            move_entry list[2 * move_list_any_size];
            const move_entry* end =
                white ? ordinary_moves<White>(b, w.moves, list) : ordinary_moves<Black>(b, w.moves, list);
            modern::frame* const frame = w.modern.at(1);
            int checks = 0;
            for (const move_entry* e = list; e != end; ++e) {
                const uint32_t m = *e & move_code_mask;
                if (move_is_promotion(m)) continue;  // no refuter
                const bool listed_check = (*e & move_flag) != 0;
                checks += listed_check;
                for (const bool as_counter : {false, true})
                    for (const int flag : {0, 1}) {
                        MODERN.lmp_check_flag = flag;
                        frame->killer[0] = as_counter ? 0 : static_cast<uint16_t>(m);
                        frame->killer[1] = 0;
                        frame[-1].move = as_counter ? static_cast<uint16_t>(make_move(1, 0)) : 0;
                        w.modern.counter[b.position.board[0]][0] = as_counter ? static_cast<uint16_t>(m) : 0;
                        bool known_check = false, first = false;
                        const auto first_flag = [&]<Color Us>() {
                            move_picker<Us> picker(w, frame, pick::main, 0);
                            bool k;
                            while (const uint32_t next = picker.next(k)) {
                                if (next != m) continue;
                                known_check = k, first = true;
                                break;
                            }
                        };
                        white ? first_flag.template operator()<White>() : first_flag.template operator()<Black>();
                        ASSERT_TRUE(first) << f << " move " << m;
                        EXPECT_EQ(known_check, flag && listed_check)
                            << f << " move " << m << (as_counter ? " counter" : " killer") << " flag " << flag;
                    }
            }
            EXPECT_GT(checks, 0) << f;
            frame[-1].move = 0;
        }
    }
    MODERN = saved;
}

// The exchange balance read off the attack maps where no enemy man attacks the move's squares is the full
// one for every move: also a rook stepping back along the file an enemy rook x-rays through it.
TEST(ModernPicker, ExchangeFromTheMapsIsTheFullBalanceForBothColours) {
    for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "r3k3/8/8/8/R7/8/8/4K3 w - - 0 1", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"}) {
        for (const bool mirrored : {false, true}) {
            testing_support::search_fen(mirrored ? velkoro::testing::mirror_fen(fen) : fen);
            search_worker& w = engine_worker();
            const bool white = w.board.position.white_to_move;
            for (const uint32_t m : white ? generated<White>(w, pick::main) : generated<Black>(w, pick::main))
                EXPECT_EQ(
                    white ? modern::exchange<White>(w.board, m) : modern::exchange<Black>(w.board, m),
                    white ? exchange_value<White>(w.board.position, m) : exchange_value<Black>(w.board.position, m))
                    << fen << (mirrored ? " mirrored" : "") << " move " << m;
        }
    }
}

}  // namespace
