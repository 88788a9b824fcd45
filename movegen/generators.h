// Move lists and the pseudo-legal generators: captures, quiet moves, check evasions and the validity test.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"

namespace velkoro {

// A move-list word: move code in bits 0-14, a flag in bit 15 (direct check in quiet lists, set by the
// key of moves to empty squares in evasion lists), ordering key in bits 16-31. Lists end with 0.
using move_entry = uint32_t;

constexpr move_entry move_code_mask = 0x7fff;
constexpr move_entry move_flag = 0x8000;
constexpr int move_key(move_entry word) { return static_cast<int>(word >> 16); }
// A capture's key bits that say it wins material or trades evenly: it needs no exchange test.
constexpr move_entry capture_safe = 0x300000;
// Bits 13-15 of a word: en passant or a promotion (13, 14) and the check flag (15). A word with none of them is
// a plain quiet move, the only kind that futility may skip.
constexpr move_entry special_or_check = 0xE000;
constexpr bool plain_move(move_entry word) { return (word & special_or_check) == 0; }

// Room the staged picker keeps for one list.
constexpr int move_list_size = 256;
// Room for every pseudo-legal move of any board a position command can describe (up to 63 men of one
// colour, no man with more than 27 destinations, each a square not holding one of them) and its terminator.
constexpr int move_list_any_size = 1024;

// Ordering keys of captures, [attacker piece code][victim piece code]; victim 0 is the evasion
// generator's key for a move to an empty square. Filled by initialization_capture.
extern uint32_t capture_value[16][16];
constexpr uint16_t history_initial = 0x0800;

// What move generation keeps for one search thread, in one object: the history that orders its quiet moves.
struct movegen_state {
    // History of quiet moves, [piece code][destination]; 0x0800 after a reset, kept within 0..0xff00.
    uint16_t history_value[16][64];
    // Back to history_initial everywhere.
    void clear();
};
// A history for generations that only want the moves, not their order (legality tries, perft, the root list).
extern const movegen_state unordered_history;

void initialization_capture();

// The generators read the board's position and current record (its attack maps). Captures of pieces in
// `targets`, en passant, queen promotions and checking knight promotions.
template <Color Us>
move_entry* capture_moves(const board_state& b, move_entry* list, bitboard targets);
// Castling, pawn steps, moves to empty squares and the under-promotions the capture list leaves out, keyed by
// the history.
template <Color Us>
move_entry* ordinary_moves(const board_state& b, const movegen_state& m, move_entry* list);
// Moves that may answer a check, restricted to destinations in `targets`.
template <Color Us>
move_entry* evasion_moves(const board_state& b, move_entry* list, bitboard targets);
// Whether a stored move code is a pseudo-legal move of the side to move here.
template <Color Us>
bool ensure_move(const board_state& b, uint32_t move);

inline move_entry* capture_white(const board_state& b, move_entry* list, bitboard targets) {
    return capture_moves<White>(b, list, targets);
}
inline move_entry* capture_black(const board_state& b, move_entry* list, bitboard targets) {
    return capture_moves<Black>(b, list, targets);
}
inline move_entry* ordinary_white(const board_state& b, const movegen_state& m, move_entry* list) {
    return ordinary_moves<White>(b, m, list);
}
inline move_entry* ordinary_black(const board_state& b, const movegen_state& m, move_entry* list) {
    return ordinary_moves<Black>(b, m, list);
}
inline move_entry* evasion_white(const board_state& b, move_entry* list, bitboard targets) {
    return evasion_moves<White>(b, list, targets);
}
inline move_entry* evasion_black(const board_state& b, move_entry* list, bitboard targets) {
    return evasion_moves<Black>(b, list, targets);
}
inline bool ensure_white(const board_state& b, uint32_t move) { return ensure_move<White>(b, move); }
inline bool ensure_black(const board_state& b, uint32_t move) { return ensure_move<Black>(b, move); }

}  // namespace velkoro
