// Piece activity, king safety and passed-pawn terms of the full evaluation.
#pragma once

#include "board/position.h"
#include "board/types.h"
#include "eval/pawn.h"

namespace velkoro {

// Scores the pieces of both sides (White's point of view) from the attack maps, x-rays and piece reaches that
// mobility left for the board's position. `entry` is up to date for the pawn key.
packed_score piece_terms(const board_state& b, const pawn_zobrist_entry* entry);

// Attack count above which king_safety_multiplier has no entry; larger counts use the last one.
constexpr int king_attack_count_limit = 15;

}  // namespace velkoro
