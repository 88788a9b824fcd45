// Test helpers for the evaluation: table set-up and FEN positions on the board with a zeroed parent record.
#pragma once

#include <string>

#include "board/position.h"
#include "eval/king_pawn_table.h"
#include "eval/material.h"
#include "eval/material_weights.h"
#include "eval/pawn.h"
#include "eval/psqt.h"
#include "support/fen_board.h"
#include "support/fen_text.h"

namespace velkoro::testing {

inline void ensure_eval_tables() { start_engine(); }

// Puts a FEN position on the board as the current record, after a zeroed previous record.
inline void put_fen(const std::string& fen) { read_fen_after_zero_parent(fen); }

}  // namespace velkoro::testing
