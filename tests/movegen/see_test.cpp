// Exchange test: the known cases on both colours, and agreement with a plain swap list over random positions.
#include "movegen/see.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "order_fixture.h"
#include "protocol/engine.h"

namespace {

using namespace order_fixture;

uint32_t parse_move(const char* text) {
    const int from = make_square(text[0] - 'a', text[1] - '1');
    const int to = make_square(text[2] - 'a', text[3] - '1');
    return make_move(from, to);
}

bool see_for_side_to_move(uint32_t move) {
    return game_board().position.white_to_move ? see_white(game_board(), move) : see_black(game_board(), move);
}

struct exchange_case {
    const char* fen;
    const char* move;
    bool keeps;
};

// White to move in every case; each also runs mirrored for Black.
constexpr exchange_case exchange_cases[] = {
    // A knight steps onto a square an unpinned pawn attacks.
    {"4k3/8/3p4/8/8/3N4/8/4K3 w - -", "d3e5", false},
    // Queen takes a rook that a rook defends; a bishop behind the capture makes it even.
    {"3rk3/8/8/3r4/8/8/8/3QK3 w - -", "d1d5", false},
    {"3rk3/8/8/3r4/8/5B2/8/3QK3 w - -", "d1d5", true},
    // The only defender, a pawn pinned on a diagonal that misses the capture square, does not count...
    {"7k/6p1/7n/8/8/2B5/8/4K2R w - -", "h1h6", true},
    {"7k/6p1/7n/8/8/8/8/4K2R w - -", "h1h6", false},
    // ...but a pinned rook still retakes along its pin line, and not across it...
    {"4k3/8/8/4r3/8/8/8/2Q1R1K1 w - -", "c1e3", false},
    {"4k3/8/8/Q3r3/8/8/8/4R1K1 w - -", "a5d5", true},
    // ...and when the moving piece is the one that pins it.
    {"k7/8/n7/8/Q7/8/8/4K3 w - -", "a4b4", false},
    // A queen stepping back along a file uncovers the rook behind it.
    {"3rk3/8/8/3Q4/8/8/8/4K3 w - -", "d5d3", false},
    {"3rk3/3p4/8/3Q4/8/8/8/4K3 w - -", "d5d3", true},
    // A rook uncovered and spent in one round is gone: the queen behind it must not find it again.
    {"q1R2r2/8/4B3/8/8/8/8/4K2k w - -", "e6g8", false},
    // A knight defended by its king alone: lost only when nothing else backs the rook.
    {"4k3/R3n3/8/8/8/8/8/4K3 w - -", "a7e7", false},
    {"4k3/R3n3/8/8/7B/8/8/4K3 w - -", "a7e7", true},
    // A quiet knight move onto a square only a queen attacks.
    {"4k3/8/5q2/8/8/8/4P3/4K1N1 w - -", "g1f3", true},
    {"4k3/8/5q2/8/8/8/8/4K1N1 w - -", "g1f3", false},
    // The king never steps onto an attacked square, nor takes a defended piece.
    {"4k3/8/8/8/8/1n6/3n4/4K3 w - -", "e1d2", false},
    {"4k3/8/8/8/8/8/3n4/4K3 w - -", "e1d2", true},
    // A pawn push that the rook behind it backs up, unless a second pawn joins in.
    {"4k3/8/8/2p5/8/3P4/8/3RK3 w - -", "d3d4", true},
    {"4k3/8/8/2p5/8/3P4/8/4K3 w - -", "d3d4", false},
    {"4k3/8/8/2p1p3/8/3P4/8/3RK3 w - -", "d3d4", false},
};

TEST(Exchange, KnownCasesForBothColours) {
    for (const exchange_case& c : exchange_cases) {
        const fen_state white = parse_fen(c.fen);
        load(white);
        EXPECT_EQ(see_white(game_board(), parse_move(c.move)), c.keeps) << c.fen << " " << c.move;
        load(mirror(white));
        EXPECT_EQ(see_black(game_board(), mirror_move(parse_move(c.move))), c.keeps)
            << "mirrored " << c.fen << " " << c.move;
    }
}

// Plain swap list on the board array: the cheapest attacker of each side in turn, attackers recomputed on the
// thinned board after every capture, then the minimax walk back. No kings near the square, no pins.
int swap_value(int code) {
    static constexpr int values[8] = {0, 100, 325, 0, 325, 325, 500, 975};
    return values[code & 7];
}

// Square of the cheapest piece of `colour` attacking `to` on `board`, or -1.
int cheapest_attacker(const uint8_t* board, int to, int colour) {
    int best = -1, best_value = 1 << 30;
    auto consider = [&](int square) {
        const int p = board[square];
        if (!p || piece_colour(p) != colour || piece_kind(p) == white_king) return;
        const int v = swap_value(p);
        if (v < best_value || (v == best_value && square < best)) best = square, best_value = v;
    };
    const int tf = file_of(to), tr = rank_of(to);
    // Pawns: a White pawn attacks from one rank below, a Black pawn from one rank above.
    const int pawn_rank = colour == 0 ? tr - 1 : tr + 1;
    for (int df : {-1, 1}) {
        const int f = tf + df;
        if (f < 0 || f > 7 || pawn_rank < 0 || pawn_rank > 7) continue;
        const int sq = make_square(f, pawn_rank);
        if (piece_kind(board[sq]) == white_pawn) consider(sq);
    }
    static constexpr int knight_steps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (const auto& d : knight_steps) {
        const int f = tf + d[0], r = tr + d[1];
        if (f < 0 || f > 7 || r < 0 || r > 7) continue;
        if (piece_kind(board[make_square(f, r)]) == white_knight) consider(make_square(f, r));
    }
    static constexpr int rays[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (const auto& d : rays) {
        const bool diagonal = d[0] && d[1];
        for (int f = tf + d[0], r = tr + d[1]; f >= 0 && f < 8 && r >= 0 && r < 8; f += d[0], r += d[1]) {
            const int sq = make_square(f, r), kind = piece_kind(board[sq]);
            if (!board[sq]) continue;
            const bool slides =
                kind == white_queen ||
                (diagonal ? (kind == white_bishop_light || kind == white_bishop_dark) : kind == white_rook);
            if (slides) consider(sq);
            break;
        }
    }
    return best;
}

bool swap_list_keeps(const fen_state& s, uint32_t move) {
    uint8_t board[64];
    std::copy(std::begin(s.board), std::end(s.board), board);
    const int from = move_from(move), to = move_to(move);
    int gains[40];
    int depth = 0;
    gains[0] = swap_value(board[to]);
    int on_square = swap_value(board[from]);  // a promoting pawn still counts as a pawn
    board[to] = board[from];
    board[from] = 0;
    int colour = piece_colour(board[to]) ^ 1;
    for (int attacker; (attacker = cheapest_attacker(board, to, colour)) >= 0; colour ^= 1) {
        ++depth;
        gains[depth] = on_square - gains[depth - 1];
        on_square = swap_value(board[attacker]);
        board[to] = board[attacker];
        board[attacker] = 0;
    }
    while (depth > 0) {
        gains[depth - 1] = -std::max(-gains[depth - 1], gains[depth]);
        --depth;
    }
    return gains[0] >= see_margin;
}

// Pieces that sit behind a pawn which attacks the square: the fast test does not look through pawns.
bool slider_behind_pawn(const fen_state& s, int to) {
    for (int df : {-1, 1}) {
        for (int dr : {-1, 1}) {
            const int f = file_of(to) + df, r = rank_of(to) + dr;
            if (f < 0 || f > 7 || r < 0 || r > 7) continue;
            const int pawn = s.board[make_square(f, r)];
            if (piece_kind(pawn) != white_pawn) continue;
            if (piece_colour(pawn) == 0 ? dr != -1 : dr != 1) continue;  // that pawn does not attack `to`
            for (int ff = f + df, rr = r + dr; ff >= 0 && ff < 8 && rr >= 0 && rr < 8; ff += df, rr += dr) {
                const int kind = piece_kind(s.board[make_square(ff, rr)]);
                if (!s.board[make_square(ff, rr)]) continue;
                if (kind == white_bishop_light || kind == white_bishop_dark || kind == white_queen) return true;
                break;
            }
        }
    }
    return false;
}

TEST(Exchange, AgreesWithSwapListOnRandomPositions) {
    int compared = 0, behind_pawn = 0;
    for (const fen_state& s : random_positions(20000, 7)) {
        load(s);
        const bitboard pinned = (game_board().current->white_xray & game_board().position.bitboard[8]) |
                                (game_board().current->black_xray & game_board().position.bitboard[0]);
        if (pinned || in_check()) continue;
        const bitboard kings_reach =
            attack_king[game_board().position.white_king_square] | attack_king[game_board().position.black_king_square];
        for (uint32_t m : generated_moves()) {
            const int from = move_from(m), to = move_to(m), mover = s.board[from], victim = s.board[to];
            if (move_special_of(m) == special_en_passant || move_special_of(m) == special_castling) continue;
            if (piece_kind(mover) == white_king || ((kings_reach >> to) & 1)) continue;
            if (value[mover] - value[victim] <= 60) continue;  // callers never ask about these
            if (slider_behind_pawn(s, to)) {
                ++behind_pawn;
                continue;
            }
            ++compared;
            ASSERT_EQ(see_for_side_to_move(m), swap_list_keeps(s, m)) << to_fen(s) << " move " << from << "-" << to;
        }
    }
    EXPECT_GT(compared, 10000);
    (void)behind_pawn;
}

// The fast test looks through the mover and through bishops, rooks and queens, but not through a pawn that
// takes on the square: the queen lined up behind the recapturing pawn goes unseen, and the push looks safe.
TEST(Exchange, DoesNotLookThroughARecapturingPawn) {
    const fen_state s = load_fen("k7/5q2/4p3/8/3P4/2N5/8/K7 w - -");
    const uint32_t push = parse_move("d4d5");
    EXPECT_TRUE(slider_behind_pawn(s, move_to(push)));
    EXPECT_FALSE(swap_list_keeps(s, push));
    EXPECT_TRUE(see_white(game_board(), push));
}

}  // namespace
