// The material table: balance, evaluation multiplier and ending flags for every piece-count signature.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"
#include "eval/material_weights.h"

namespace velkoro {

struct material_entry {
    int16_t value;  // centipawns, White's point of view, drawish endings already scaled
    uint8_t sengo;  // multiplier of the whole evaluation in 1/128 (128 = unchanged)
    uint8_t flags;  // ending flags, below
};

// Mixed-radix signature: queens, rooks, each bishop colour, knights and pawns of both sides.
constexpr int material_table_size = 9 * 5184 * 9;
static_assert(material_table_size == 419904);
constexpr int material_signature_initial = material_table_size - 1;

// Signature held in bits 8-26 of the per-ply `material` word; bit 31 marks a position outside the table.
constexpr int material_signature(uint32_t material) { return (material >> 8) & 0x7FFFF; }
constexpr int material_phase(uint32_t material) { return material & 0xFF; }

// Flag bits of `material_entry::flags`.
constexpr uint8_t flag_black_pieces = 0x01;  // Black has a piece that can still win
constexpr uint8_t flag_white_pieces = 0x02;
constexpr uint8_t flag_ending_mask = 0x1C;  // three-bit ending code, read as a whole
constexpr uint8_t flag_white_lone_minor = 0x20;
constexpr uint8_t flag_black_lone_minor = 0x40;
constexpr uint8_t flag_bishop_knight_mate = 0x80;

// Ending codes (flags & flag_ending_mask).
constexpr uint8_t ending_queens = 4;
constexpr uint8_t ending_rooks = 8;
constexpr uint8_t ending_bishops_same = 12;
constexpr uint8_t ending_bishops_opposite = 16;
constexpr uint8_t ending_knights = 20;
constexpr uint8_t ending_knight_bishop = 24;
constexpr uint8_t ending_king_pawn = 28;

// Room for every 19-bit signature: a position set up with more than eight pawns of a side carries into the
// next digit and may point past the last real entry; those slots read as an ordinary unscaled balance of 0.
constexpr int material_table_room = 1 << 19;
extern material_entry MATERIAL[material_table_room];

// The piece counts of one side; a signature is the counts of White and of Black.
struct side_counts {
    int pawns;
    int knights;
    int bishops;  // both colours together
    int bishops_light;
    int bishops_dark;
    int rooks;
    int queens;
};

// The material balance at the phase points 32, 24, 8 and 0.
struct material_points {
    int m32;
    int m24;
    int m8;
    int m0;
};

material_points value_value(const side_counts& white, const side_counts& black);

// Scale factor in tenths for the side that is ahead (10 = unchanged, 0 = dead draw).
template <Color Strong>
int load(const side_counts& white, const side_counts& black);
inline int load_white(const side_counts& white, const side_counts& black) { return load<White>(white, black); }
inline int load_black(const side_counts& white, const side_counts& black) { return load<Black>(white, black); }

uint8_t sengo_initialization(const side_counts& white, const side_counts& black);
uint8_t flags_initialization(const side_counts& white, const side_counts& black);

// Counts encoded by a signature.
void decode_signature(int signature, side_counts& white, side_counts& black);

// Fills MATERIAL; called once at start-up.
void initialization_value();

// Material balance of the position by direct count, for positions the table does not cover.
int value_material(const position_record& p);

}  // namespace velkoro
