// Positions for the benchmarks: the engine's tables and a FEN set up through the engine's own reader.
#pragma once

#include "board/attacks.h"
#include "board/position.h"
#include "protocol/fen.h"
#include "protocol/startup.h"

namespace velkoro::bench_position {

// The FEN's position as "position fen" sets it up, on record 0, with fresh attack maps.
inline void set_fen(const char* fen) {
    engine_initialization();
    law_fen(fen);
    mobility();
}

// The current record moved to record 1 after a zeroed record 0, as at the root of a search, for code that
// reads the record before the current one.
inline dynamic_record* to_record_one() {
    BOARD.dynamic_initial[1] = *DYNAMIC;
    BOARD.dynamic_initial[0] = dynamic_record{};
    DYNAMIC = BOARD.dynamic_initial + 1;
    return DYNAMIC;
}

}  // namespace velkoro::bench_position
