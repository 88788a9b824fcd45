// Quiet checking moves: pieces that uncover a slider's check, and safe direct checks.
#pragma once

#include "board/types.h"
#include "movegen/generators.h"

namespace velkoro {

// Appends the checks that do not capture a target to list, terminates it and returns the terminator's address.
// Words hold the move code alone. A move can come twice (uncovering and direct), and an uncovering move that
// slides along the very line it blocks is listed although it gives no check: callers read check from the
// evaluation of the new position, never from this list. With UCI_Chess960 on, castlings whose rook checks
// come last. Out of check only.
template <Color Us>
move_entry* check_quiet(const board_state& b, move_entry* list, bitboard targets);

extern template move_entry* check_quiet<White>(const board_state& b, move_entry* list, bitboard targets);
extern template move_entry* check_quiet<Black>(const board_state& b, move_entry* list, bitboard targets);

inline move_entry* check_quiet_white(const board_state& b, move_entry* list, bitboard targets) {
    return check_quiet<White>(b, list, targets);
}
inline move_entry* check_quiet_black(const board_state& b, move_entry* list, bitboard targets) {
    return check_quiet<Black>(b, list, targets);
}

}  // namespace velkoro
