// The validity test: rejections by piece, special code and board, and agreement with the generators.
#include "movegen/movegen_support.h"
#include "protocol/engine.h"

namespace velkoro {
namespace {

using namespace testing_support;

bool ensure(uint32_t move) {
    return game_board().position.white_to_move ? ensure_white(game_board(), move) : ensure_black(game_board(), move);
}

TEST(ensure, accepts_and_rejects_on_both_colours) {
    const struct {
        const char* fen;
        const char* move;
        bool valid;
    } cases[] = {
        {position_original, "a1a1", false},  // the move code 0
        {position_original, "e2e4", true},
        {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", "e2e4", false},  // e3 occupied
        {"4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1", "e2e4", false},  // e4 occupied
        {"4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1", "e2e3", true},
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8", false},  // the last rank needs a promotion
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", true},
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", true},
        {position_original, "e2e3q", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1c", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1", "e1g1c", false},     // the right is gone
        {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1", "e1c1c", true},  // only b1 attacked
        {"r3k2r/8/8/8/8/8/3r4/R3K2R w KQkq - 0 1", "e1c1c", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1f1c", false},  // castling code on a king step
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1f1c", false},  // castling code on a rook move
        {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1d1", false},        // onto an attacked square
        {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1d2", true},
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", true},  // pinned, still pseudo-legal
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3q", false},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6e", true},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", false},     // nothing to take on d6 without the code
        {"4k3/8/8/3pP3/5p2/8/8/4K3 w - d6 0 1", "e5f6e", false},  // not the en passant square
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5e6e", false},    // a straight step with the code
        {"4k3/8/8/8/P6p/8/8/4K3 w - - 0 1", "a4h4", false},       // from + 7 across the edge
        {"4k3/8/p7/8/7P/8/8/4K3 w - - 0 1", "h4a6", false},       // from + 9 across the edge
        {"4k3/8/8/pP6/7P/8/8/4K3 w - a6 0 1", "h4a6e", false},    // en passant across the edge
        {"4k3/8/8/pP6/7P/8/8/4K3 w - a6 0 1", "b5a6e", true},
        {"4k3/8/8/8/8/8/4K3/4q3 w - - 0 1", "e2e1", true},    // an undefended checker may be taken
        {"4k3/8/8/8/8/8/4K3/3rq3 w - - 0 1", "e2e1", false},  // a defended one not
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e1e2", false},   // own piece on the destination
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", true},
        {"7k/8/8/8/8/8/8/R3K3 w - - 0 1", "a1h1", false},  // a rook cannot jump the king
    };
    for (const auto& entry : cases) {
        for (bool mirror : {false, true}) {
            set_position(mirror ? mirror_fen(entry.fen) : std::string(entry.fen));
            const uint32_t move = mirror ? mirror_word(code(entry.move)) : code(entry.move);
            EXPECT_EQ(ensure(move), entry.valid) << entry.fen << " " << entry.move << (mirror ? " mirrored" : "");
        }
    }
}

// Outside check, a code passes exactly when the generators list it, except king captures of defended men,
// which the capture list carries without a safety test.
TEST(ensure, agrees_with_the_generators) {
    const char* fens[] = {
        position_original,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "r5n1/1P3P2/4k3/2PpP3/1b4r1/1pN5/P2nB3/R3K3 w Q d6 0 1",
        "4r1k1/8/8/8/8/8/4p3/4K3 w - - 0 1",
    };
    for (const char* fen : fens) {
        for (bool mirror : {false, true}) {
            set_position(mirror ? mirror_fen(fen) : std::string(fen));
            auto words = captures();
            const auto quiet = quiets();
            words.insert(words.end(), quiet.begin(), quiet.end());
            std::vector<bool> listed(0x8000);
            for (move_entry word : words) listed[word & move_code_mask] = true;
            const bitboard their_attack = game_board().position.white_to_move ? game_board().current->black_attack
                                                                              : game_board().current->white_attack;
            for (uint32_t move = 0; move < 0x8000; ++move) {
                const int piece = game_board().position.board[move_from(move)];
                const bool unsafe_king_capture = listed[move] && piece_kind(piece) == piece_kind(white_king) &&
                                                 ((their_attack >> move_to(move)) & 1);
                EXPECT_EQ(ensure(move), listed[move] && !unsafe_king_capture)
                    << (mirror ? "mirror of " : "") << fen << " " << text_of(move) << " special "
                    << move_special_of(move);
            }
        }
    }
}

}  // namespace
}  // namespace velkoro
