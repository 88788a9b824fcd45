// Pawn structure, king shelter and the pawn hash that caches them by pawn-and-king key.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"

namespace velkoro {

struct pawn_zobrist_entry {
    uint64_t key;  // the full pawn key the entry was computed for
    uint8_t white_light_stuck;
    uint8_t white_dark_stuck;
    uint8_t black_light_stuck;
    uint8_t black_dark_stuck;
    uint8_t white_passed_files;  // bit f: file f holds a White pawn scored as passed
    uint8_t black_passed_files;
    uint8_t white_draw_weight;
    uint8_t black_draw_weight;
    packed_score white_king_danger;  // shelter danger in the opening half
    packed_score black_king_danger;
    packed_score score;  // pawn-structure score, White's point of view
    uint8_t white_pawn_files;
    uint8_t black_pawn_files;
    uint8_t open_files;
};

constexpr int pawn_zobrist_size = 65536;
constexpr uint64_t pawn_zobrist_mask = pawn_zobrist_size - 1;

// Shelter record of one king file: three files nearest the edge first, own-pawn and storm tables by rank index.
struct shelter_record {
    bitboard files[3];
    uint8_t own[3][8];
    uint8_t storm[3][8];
    uint8_t diagonal[8];
    uint8_t replaced_sum;  // all three shelter pawns unmoved
    uint8_t replacement;
};

extern shelter_record RIF_URA[8];

// Fills the shelter records; start-up only.
void pawn_initialization();

// Computes every field of the entry for the board's current position and stamps it with the pawn key.
void valuation_pawn(const board_state& b, pawn_zobrist_entry* entry);

// Shelter danger (>= 0) of a king of the colour standing on the square, with the position's pawns.
template <Color Us>
int king_periglio(const position_record& p, int king_square);
inline int king_white_periglio(const position_record& p, int king_square) {
    return king_periglio<White>(p, king_square);
}
inline int king_black_periglio(const position_record& p, int king_square) {
    return king_periglio<Black>(p, king_square);
}

}  // namespace velkoro
