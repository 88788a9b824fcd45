// Test helpers for whole evaluations: a FEN position evaluated with the widest window from a clear cache.
#pragma once

#include <string>

#include "eval/evaluation.h"
#include "protocol/engine.h"
#include "tests/eval/eval_fixture.h"

namespace velkoro::testing {

// The full-window evaluation of the current position, side to move's point of view.
inline int full_evaluation() {
    valuation(game_board(), engine_worker().eval, valuation_lowest, valuation_highest, 0);
    return game_board().current->valuation_score;
}

// Puts the position on the board and evaluates it in full (the cache is cleared first, so nothing is reused).
inline int evaluate_fen(const std::string& fen) {
    put_fen(fen);
    engine_worker().eval.value_cache_clear();
    return full_evaluation();
}

}  // namespace velkoro::testing
