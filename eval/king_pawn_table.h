// Results of king and pawn against king, built at start-up by retrograde analysis.
#pragma once

#include <cstdint>

namespace velkoro {

// Seen from the side with the pawn, taken to be White: Korvel_white with that side to move, Korvel_black with
// the defender to move. Byte attacker * 384 + defender * 6 + (pawn rank - 1), bit = pawn file; set = win.
constexpr int king_pawn_table_size = 64 * 64 * 6;
extern uint8_t Korvel_white[king_pawn_table_size];
extern uint8_t Korvel_black[king_pawn_table_size];

// Fills both tables; called once at start-up.
void king_pawn_initialization();

// True when the side with the pawn wins. The pawn stands on ranks 2 to 7 of its own side's view.
inline bool king_pawn_probe(const uint8_t* table, int attacker, int defender, int pawn) {
    return (table[attacker * 384 + defender * 6 + (pawn >> 3) - 1] >> (pawn & 7)) & 1;
}

}  // namespace velkoro
