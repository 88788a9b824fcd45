// Square geometry: single-square and rotated masks, leaper and slider attack tables, line and pawn-span masks.
#pragma once

#include <array>
#include <cstdint>

#include "board/position.h"
#include "board/types.h"

namespace velkoro {

namespace geometry_detail {

// Start of the diagonal run that holds rotated position p (runs of lengths 1..8..1).
constexpr int run_start(int p) {
    int start = 0;
    for (int length : {1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1}) {
        if (p < start + length) return start;
        start += length;
    }
    return 64;
}

// Position of a square in a diagonal run numbering where d picks the run and along the place inside it.
constexpr int diagonal_place(int d, int along) {
    if (d <= 7) return d * (d + 1) / 2 + along;
    return 64 - (15 - d) * (16 - d) / 2 + along - (d - 7);
}

constexpr std::array<uint8_t, 64> make_left90() {
    std::array<uint8_t, 64> map{};
    for (int s = 0; s < 64; ++s) map[s] = static_cast<uint8_t>(8 * file_of(s) + 7 - rank_of(s));
    return map;
}
constexpr std::array<uint8_t, 64> make_left45() {
    std::array<uint8_t, 64> map{};
    for (int s = 0; s < 64; ++s) map[s] = static_cast<uint8_t>(diagonal_place(file_of(s) + rank_of(s), file_of(s)));
    return map;
}
constexpr std::array<uint8_t, 64> make_straight45() {
    std::array<uint8_t, 64> map{};
    for (int s = 0; s < 64; ++s)
        map[s] = static_cast<uint8_t>(diagonal_place(7 - (file_of(s) - rank_of(s)), rank_of(s)));
    return map;
}
constexpr std::array<int32_t, 64> make_turn() {
    std::array<int32_t, 64> turn{};
    for (int p = 0; p < 64; ++p) turn[p] = run_start(p) + 1;
    return turn;
}

}  // namespace geometry_detail

// Rotated square maps: the bit of each square in occupied_left90 / _left45 / _straight45.
inline constexpr std::array<uint8_t, 64> left90 = geometry_detail::make_left90();
inline constexpr std::array<uint8_t, 64> left45 = geometry_detail::make_left45();
inline constexpr std::array<uint8_t, 64> straight45 = geometry_detail::make_straight45();
// Start of the diagonal run holding a rotated position, plus one.
inline constexpr std::array<int32_t, 64> TURN = geometry_detail::make_turn();

inline constexpr bitboard pile_file[8] = {
    0x0101010101010101ULL,      0x0101010101010101ULL << 1, 0x0101010101010101ULL << 2, 0x0101010101010101ULL << 3,
    0x0101010101010101ULL << 4, 0x0101010101010101ULL << 5, 0x0101010101010101ULL << 6, 0x0101010101010101ULL << 7};
inline constexpr bitboard pile_rank[8] = {0xFFULL,       0xFFULL << 8,  0xFFULL << 16, 0xFFULL << 24,
                                          0xFFULL << 32, 0xFFULL << 40, 0xFFULL << 48, 0xFFULL << 56};
inline constexpr int32_t JUMP[8] = {6, 10, 15, 17, -6, -10, -15, -17};

// Line directions shared by lineturn, line_obscured and index_line.
constexpr int direction_anti_diagonal = 0;  // file + rank constant
constexpr int direction_diagonal = 1;       // file - rank constant
constexpr int direction_rank = 2;
constexpr int direction_file = 3;
constexpr uint8_t no_line = 37;

extern bitboard square_fixed[64];
extern bitboard square_free[64];
extern int32_t left09[64];
extern int32_t left54[64];
extern int32_t straight54[64];
extern int32_t LENGTH[64];
extern int32_t WHERE[64];
extern bitboard left90_fixed[64], left45_fixed[64], straight45_fixed[64];
extern bitboard left90_reset[64], left45_reset[64], straight45_reset[64];

extern int32_t lineturn[4][64];
extern bitboard line_obscured[4][64][64];

extern bitboard attack_knight[64];
extern bitboard attack_king[64];
extern bitboard attack_pawn_white[64];  // squares a White pawn attacks s from
extern bitboard attack_pawn_black[64];  // squares a Black pawn attacks s from

extern bitboard diagonal[64], not_diagonal[64];
extern bitboard perpendicular[64], not_perpendicular[64];
extern bitboard diagonal_length[64];

extern uint8_t index_line[64][64];
extern bitboard EVASION[64][64];        // [king][checker]
extern bitboard INTERPOSITION[64][64];  // [king][checker]

extern bitboard file_isolated[8];
extern bitboard infront_white[8], infront_black[8];
extern bitboard not_infront_white[8], not_infront_black[8];
extern bitboard file_open_white[64], file_open_black[64];
extern bitboard pawn_free_white[64], pawn_free_black[64];
extern bitboard pawn_protected_white[64], pawn_protected_black[64];
extern bitboard pawn_connected[64];
extern bitboard DOUBLE_[64];
extern bitboard files_lefts[8], files_straights[8];
extern bitboard west_2[64];

extern bitboard quadrant_black_move_white[64], quadrant_black_move_black[64];
extern bitboard quadrant_white_move_white[64], quadrant_white_move_black[64];
extern bitboard white_guide[64], black_guide[64];

// Fills every table above that is not constant data, then draws the Zobrist keys.
void pile_initialization();

// Slider attacks on the position's occupancy, both colours included.
inline bitboard attack_bishop(const position_record& p, int s) {
    return line_obscured[0][s][(p.occupied_left45 >> lineturn[0][s]) & 63] |
           line_obscured[1][s][(p.occupied_straight45 >> lineturn[1][s]) & 63];
}
inline bitboard attack_rook(const position_record& p, int s) {
    return line_obscured[2][s][(p.occupied >> lineturn[2][s]) & 63] |
           line_obscured[3][s][(p.occupied_left90 >> lineturn[3][s]) & 63];
}
inline bitboard attack_queen(const position_record& p, int s) { return attack_bishop(p, s) | attack_rook(p, s); }

}  // namespace velkoro
