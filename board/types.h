// Shared types: squares, piece codes, the move code, packed scores and the colour traits.
#pragma once

#include <bit>
#include <cstdint>

namespace velkoro {

using bitboard = uint64_t;

// Squares run a1 = 0, b1 = 1 ... h8 = 63.
constexpr int file_of(int square) { return square & 7; }
constexpr int rank_of(int square) { return square >> 3; }
constexpr int make_square(int file, int rank) { return rank * 8 + file; }
constexpr bitboard dark_squares = 0xaa55aa55aa55aa55ULL;
constexpr bitboard file_a = 0x0101010101010101ULL;
constexpr bitboard file_h = file_a << 7;

// The number of squares in a set. Where the target has no population-count instruction (the generic x86-64
// build) the library's call costs more than the few bit-parallel steps below.
constexpr int square_count(bitboard set) {
#if defined(__POPCNT__)
    return std::popcount(set);
#else
    set = set - ((set >> 1) & 0x5555555555555555ULL);
    set = (set & 0x3333333333333333ULL) + ((set >> 2) & 0x3333333333333333ULL);
    set = (set + (set >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((set * 0x0101010101010101ULL) >> 56);
#endif
}
static_assert(square_count(0) == 0 && square_count(~bitboard{0}) == 64 && square_count(0x8000000000000001ULL) == 2);

// Removes the lowest square of a non-empty set and returns it.
constexpr int pop_lowest(bitboard& set) {
    const int square = std::countr_zero(set);
    set &= set - 1;
    return square;
}

// Piece codes: colour in bit 3, kind in bits 0-2. Bishops are typed by the colour of their square.
enum piece_code : uint8_t {
    empty_square = 0,
    white_pawn = 1,
    white_knight = 2,
    white_king = 3,
    white_bishop_light = 4,  // "chiaro"
    white_bishop_dark = 5,   // "dark"
    white_rook = 6,
    white_queen = 7,
    black_occupancy = 8,  // never on the board; index of the all-Black bitboard
    black_pawn = 9,
    black_knight = 10,
    black_king = 11,
    black_bishop_light = 12,
    black_bishop_dark = 13,
    black_rook = 14,
    black_queen = 15,
};
constexpr int white_occupancy = 0;  // index of the all-White bitboard

constexpr int piece_colour(int code) { return code >> 3; }
constexpr int piece_kind(int code) { return code & 7; }

// The 16-bit move code: destination in bits 0-5, origin in bits 6-11, special in bits 12-14.
//
// Castling is a king move with special_castling, whatever files the king and its rook start on: the origin is
// the king's square and the destination the king's target, the g-file (short) or the c-file (long) of its back
// rank. The rook's start square is not in the code; it belongs to the position's castling geometry
// (position_record::castling_rook), fixed at set-up. So a standard castling keeps its plain code (e1g1), and in
// Chess960 two things can happen that no other move does: origin and destination are the same square (the king
// already stands on its target, only the rook moves), or the destination holds the castling rook itself. The
// move text turns the code into king-takes-own-rook (e1h1) when UCI_Chess960 is on.
enum move_special : int {
    special_ordinary = 0,
    special_castling = 1,
    special_en_passant = 3,
    special_promote_knight = 4,
    special_promote_bishop = 5,
    special_promote_rook = 6,
    special_promote_queen = 7,
};
constexpr uint16_t make_move(int from, int to, int special = special_ordinary) {
    return static_cast<uint16_t>((special << 12) | (from << 6) | to);
}
constexpr int move_to(uint32_t move) { return move & 63; }
constexpr int move_from(uint32_t move) { return (move >> 6) & 63; }
constexpr int move_special_of(uint32_t move) { return (move >> 12) & 7; }
constexpr bool move_is_promotion(uint32_t move) { return (move & 0x4000) != 0; }
constexpr uint16_t no_move = 0;

static_assert(move_from(make_move(12, 28)) == 12 && move_to(make_move(12, 28)) == 28);
static_assert(move_special_of(make_move(4, 6, special_castling)) == special_castling);

// Packed score: opening * 65536 + endgame, the endgame half a signed 16-bit number that borrows
// from the opening half when negative. Sums are plain 32-bit integer arithmetic.
using packed_score = int32_t;

constexpr packed_score packed(int opening, int endgame) {
    return static_cast<packed_score>(static_cast<uint32_t>(opening) * 65536u + static_cast<uint32_t>(endgame));
}
constexpr int packed_endgame(packed_score score) { return static_cast<int16_t>(static_cast<uint32_t>(score) & 0xffff); }
constexpr int packed_opening(packed_score score) {
    return static_cast<int16_t>(static_cast<uint32_t>(score) >> 16) + (packed_endgame(score) < 0 ? 1 : 0);
}
// Blend by the game phase (32 = all pieces on, 0 = bare kings and pawns); division truncates toward zero.
constexpr int blend(packed_score score, int phase) {
    return (phase * packed_opening(score) + (32 - phase) * packed_endgame(score)) / 32;
}

static_assert(static_cast<uint32_t>(packed(-2, -3)) == 0xFFFDFFFDu);
static_assert(packed(10, 10) == 0x000A000A);
static_assert(static_cast<uint32_t>(packed(0, -1)) == 0xFFFFFFFFu);
static_assert(packed_opening(packed(0, -1)) == 0 && packed_endgame(packed(0, -1)) == -1);
static_assert(packed_opening(packed(-7, 300)) == -7 && packed_endgame(packed(-7, 300)) == 300);
static_assert(packed_opening(packed(5, -9) + packed(-8, 4)) == -3 &&
              packed_endgame(packed(5, -9) + packed(-8, 4)) == -5);
static_assert(blend(packed(0, -1), 32) == 0 && blend(packed(0, -1), 0) == -1);
static_assert(blend(packed(0, -1), 16) == 0 && blend(packed(0, 1), 16) == 0);

// Colours and the constants that differ between them. A colour template names these once in its prologue.
enum Color : int { White = 0, Black = 1 };

template <Color Us>
struct colour_traits {
    static constexpr Color them = Us == White ? Black : White;
    static constexpr int own = Us == White ? 0 : 8;    // own bitboard index, added to a White piece code
    static constexpr int enemy = Us == White ? 8 : 0;  // enemy bitboard index
    static constexpr int pawn = own + white_pawn;
    static constexpr int knight = own + white_knight;
    static constexpr int king = own + white_king;
    static constexpr int bishop_light = own + white_bishop_light;
    static constexpr int bishop_dark = own + white_bishop_dark;
    static constexpr int rook = own + white_rook;
    static constexpr int queen = own + white_queen;
    static constexpr int forward = Us == White ? 8 : -8;  // one step toward the promotion rank
    static constexpr int promotion_rank = Us == White ? 7 : 0;
    static constexpr int seventh_rank = Us == White ? 6 : 1;      // pawns about to promote
    static constexpr int double_step_rank = Us == White ? 1 : 6;  // pawns that may step twice
    static constexpr int en_passant_rank = Us == White ? 4 : 3;   // where our pawns can take en passant
    // A rank as seen by this side (0 = own back rank).
    static constexpr int relative_rank(int rank) { return Us == White ? rank : 7 - rank; }
    // A square as seen by this side (mirrored for Black).
    static constexpr int relative_square(int square) { return Us == White ? square : square ^ 56; }
};

}  // namespace velkoro
