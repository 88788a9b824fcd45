// Chess960 castling in the generators around the search: the validity test of table and killer moves, the
// exchange test, a castling killer in the picker, and castlings that check in the quiet-check list.
#include <set>

#include "board/setup.h"
#include "eval/state.h"
#include "movegen/check_quiet.h"
#include "movegen/movegen_support.h"
#include "movegen/picker.h"
#include "movegen/see.h"
#include "protocol/engine.h"

namespace velkoro {
namespace {

using namespace testing_support;

bool ensure(uint32_t move) {
    return game_board().position.white_to_move ? ensure_white(game_board(), move) : ensure_black(game_board(), move);
}
bool exchange(uint32_t move) {
    return game_board().position.white_to_move ? see_white(game_board(), move) : see_black(game_board(), move);
}

TEST(chess960, castling_codes_pass_the_validity_test_as_the_generator_makes_them) {
    const velkoro::testing::chess960_mode mode;
    const struct {
        const char* fen;
        const char* move;
        bool valid;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1g1c", true},   // the king already on its target
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1g1", false},   // the same squares without the code
        {"4k3/8/8/8/8/8/8/6KR w - - 0 1", "g1g1c", false},  // no right
        {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1c", true},  // onto its own rook
        {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", false},        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1c1c", true},
        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1c1", true},  // the plain king step stays a move of its own
        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1g1c", false},        {"4k3/8/8/8/8/8/8/4K1RR w G - 0 1", "e1g1c", true},
        {"4k3/8/8/8/8/8/8/4K1RR w H - 0 1", "e1g1c", false},      // the inner rook blocks the outer one
        {"4k3/8/8/8/8/8/5r2/1K5R w H - 0 1", "b1g1c", false},     // f1 attacked
        {"4k3/8/8/8/8/8/2r5/1K5R w H - 0 1", "b1g1c", false},     // c1, the first square crossed, attacked
        {"4k3/8/8/8/8/8/7r/1K5R w H - 0 1", "b1g1c", true},       // only the rook's square attacked
        {"4k3/8/8/8/8/8/8/1K2n2R w H - 0 1", "b1g1c", false},     // a man on the king's path
        {"4k3/8/8/8/8/8/8/1K4NR w H - 0 1", "b1g1c", false},      // a man on the king's target
        {"4k3/8/8/8/8/8/8/qR1K4 w B - 0 1", "d1c1c", true},       // pseudo-legal: the queen sees c1 only after
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1c", true},  // the standard squares in Chess960 mode
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1c", false},
    };
    for (const auto& c : cases) {
        for (bool mirror : {false, true}) {
            set_position(mirror ? mirror_fen(c.fen) : c.fen);
            const uint32_t move = mirror ? mirror_word(code(c.move)) : code(c.move);
            EXPECT_EQ(ensure(move), c.valid) << c.fen << " " << c.move << (mirror ? " mirrored" : "");
            // The generator lists exactly the castlings that pass.
            if (move_special_of(move) == special_castling) {
                const std::vector<uint32_t> listed = codes_of(quiets());
                EXPECT_EQ(std::count(listed.begin(), listed.end(), move), c.valid ? 1 : 0) << c.fen << " " << c.move;
            }
            // A castling king lands where no enemy man attacks, whatever stands on its target.
            if (c.valid && move_special_of(move) == special_castling) {
                EXPECT_TRUE(exchange(move)) << c.fen;
            }
        }
    }
}

// A castling killer whose target holds the rook or the king itself is still a quiet move: handed out once, at
// its killer stage, and not dropped from the quiet list as well.
TEST(chess960, a_castling_killer_onto_an_occupied_target_is_handed_out_once) {
    const velkoro::testing::chess960_mode mode;
    for (const char* fen : {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "4k3/8/8/8/8/8/8/6KR w H - 0 1"}) {
        for (bool mirror : {false, true}) {
            set_position(mirror ? mirror_fen(fen) : fen);
            const std::vector<uint32_t> castlings = [] {
                std::vector<uint32_t> found;
                for (uint32_t m : codes_of(quiets()))
                    if (move_special_of(m) == special_castling) found.push_back(m);
                return found;
            }();
            ASSERT_EQ(castlings.size(), 1u) << fen;
            next_record record;
            record.killer_1 = static_cast<uint16_t>(castlings[0]);
            record.stage = picker_full;
            record.hash_move = 0;
            record.index = 0;
            record.bad_count = 0;
            int handed = 0, stage = -1;
            while (const move_entry w =
                       game_board().position.white_to_move
                           ? next_white(game_board(), engine_worker().moves, engine_worker().eval.gains, record)
                           : next_black(game_board(), engine_worker().moves, engine_worker().eval.gains, record)) {
                if ((w & move_code_mask) == castlings[0]) ++handed, stage = record.stage;
            }
            EXPECT_EQ(handed, 1) << fen;
            EXPECT_EQ(stage, 3) << fen;
        }
    }
}

std::vector<uint32_t> quiet_checks() {
    move_entry list[picker_room];
    const bool white = game_board().position.white_to_move;
    const move_entry* end = white ? check_quiet_white(game_board(), list, game_board().position.bitboard[8])
                                  : check_quiet_black(game_board(), list, game_board().position.bitboard[0]);
    return std::vector<uint32_t>(static_cast<const move_entry*>(list), end);
}

// The rook checks from its target along the file, or along the rank past the squares the king left.
TEST(chess960, castlings_that_check_with_the_rook_are_quiet_checks) {
    const struct {
        const char* fen;
        const char* castling;
        bool checks;
    } cases[] = {
        {"3k4/8/8/8/8/8/8/1R4K1 w B - 0 1", "g1c1c", true},  // up the file
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1c", true},
        {"6k1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1c", false},
        {"8/8/8/8/8/8/8/R3K1k1 w Q - 0 1", "e1c1c", true},  // along the rank through the square the king left
        {"8/8/8/8/8/8/8/RK4k1 w A - 0 1", "b1c1c", true},
        {"3k4/8/8/8/8/8/8/2RK4 w C - 0 1", "d1c1c", true},  // king and rook swap
        {"8/8/8/8/8/8/k7/2RK4 w C - 0 1", "d1c1c", false},
        {"8/8/8/8/8/8/8/RK2N1k1 w A - 0 1", "b1c1c", false},  // a man between the rook and their king
    };
    for (const auto& c : cases) {
        for (bool mirror : {false, true}) {
            const std::string fen = mirror ? mirror_fen(c.fen) : c.fen;
            const uint32_t move = mirror ? mirror_word(code(c.castling)) : code(c.castling);
            {
                const velkoro::testing::chess960_mode mode;
                set_position(fen);
                const std::vector<uint32_t> checks = quiet_checks();
                EXPECT_EQ(std::count(checks.begin(), checks.end(), move), c.checks ? 1 : 0) << fen;
            }
            // Standard chess keeps its list without castling.
            if (file_of(move_from(move)) == 4) {
                set_position(fen);
                const std::vector<uint32_t> checks = quiet_checks();
                EXPECT_EQ(std::count(checks.begin(), checks.end(), move), 0) << fen;
            }
        }
    }
}

}  // namespace
}  // namespace velkoro
