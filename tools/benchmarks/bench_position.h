// Positions for the benchmarks: the engine's tables and a FEN set up through the engine's own reader.
#pragma once

#include "board/attacks.h"
#include "board/position.h"
#include "protocol/engine.h"
#include "protocol/fen.h"
#include "protocol/startup.h"

namespace velkoro::bench_position {

// The FEN's position as "position fen" sets it up, on record 0, with fresh attack maps.
inline void set_fen(const char* fen) {
    engine_initialization();
    law_fen(game_board(), fen);
    mobility(game_board());
}

// The current record moved to record 1 after a zeroed record 0, as at the root of a search, for code that
// reads the record before the current one.
inline dynamic_record* to_record_one() {
    game_board().record_copy(game_board().index_of(game_board().current), 1);
    game_board().dynamic_initial[0] = dynamic_record{};
    game_board().current = game_board().dynamic_initial + 1;
    return game_board().current;
}

}  // namespace velkoro::bench_position
