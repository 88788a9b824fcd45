// What the evaluation keeps for one search thread, in one object: its cache of final scores, its pawn hash and
// the positional gains it has seen.
#pragma once

#include <cstdint>

#include "board/positional_gain.h"
#include "eval/pawn.h"

namespace velkoro {

constexpr int value_zobrist_size = 32768;

struct eval_state {
    // Evaluation cache: upper 48 bits of the key, final score (side to move) in the low 16 bits.
    uint64_t value_zobrist[value_zobrist_size];
    // The pawn hash.
    pawn_zobrist_entry pawn_zobrist[pawn_zobrist_size];
    // The largest positional gain seen for each move, learnt by the full evaluation.
    positional_gain_table gains;

    // Asks for the pawn hash entry of `pawn_key` ahead of the evaluation that reads it.
    [[gnu::always_inline]] void pawn_prefetch(uint64_t pawn_key) const {
        __builtin_prefetch(&pawn_zobrist[pawn_key & pawn_zobrist_mask]);
    }
    void value_cache_clear();
    void pawn_hash_clear();
};

}  // namespace velkoro
