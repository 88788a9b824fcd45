// Evaluation of positions with only kings and pawns: runners, rook-pawn draws, the single-pawn results.
#pragma once

#include "board/position.h"
#include "board/types.h"
#include "eval/king_pawn_table.h"
#include "eval/pawn.h"

namespace velkoro {

// Scores the board's position into its current record; Us is the side to move. value and sengo come from the
// material entry, entry is the pawn-hash slot of the current pawn key.
template <Color Us>
void king_pawn(board_state& b, int value, int sengo, pawn_zobrist_entry* entry);
inline void king_pawn_white(board_state& b, int value, int sengo, pawn_zobrist_entry* entry) {
    king_pawn<White>(b, value, sengo, entry);
}
inline void king_pawn_black(board_state& b, int value, int sengo, pawn_zobrist_entry* entry) {
    king_pawn<Black>(b, value, sengo, entry);
}

}  // namespace velkoro
