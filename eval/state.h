// What the evaluation keeps per thread, in one object: its cache of final scores and its pawn hash.
#pragma once

#include <cstdint>

#include "eval/pawn.h"

namespace velkoro {

constexpr int value_zobrist_size = 32768;

// Each thread has its own, EVAL, as it has its own board (board_state in board/position.h): a helper starts
// with one and forgets what it learnt through value_zobrist_clear and pawn_zobrist_clear.
struct eval_state {
    // Evaluation cache: upper 48 bits of the key, final score (side to move) in the low 16 bits.
    uint64_t value_zobrist[value_zobrist_size];
    // This thread's pawn hash: the first thread's in static storage, every other thread's its own.
    pawn_zobrist_entry* pawn_zobrist;
};

extern thread_local constinit eval_state EVAL;

}  // namespace velkoro
