// Piece activity, king safety and passed-pawn terms of the full evaluation.
#pragma once

#include "board/types.h"
#include "eval/pawn.h"

namespace velkoro {

// Scores the pieces of both sides (White's point of view) and fills the current record's attack maps,
// check sets and x-ray fields with the x-ray lists on the way. `entry` is up to date for the pawn key.
packed_score piece_terms(const pawn_zobrist_entry* entry);

// Attack count above which king_safety_multiplier has no entry; larger counts use the last one.
constexpr int king_attack_count_limit = 15;

}  // namespace velkoro
