// Start-up order of the tables; each builder may rely on those before it.
#include "protocol/startup.h"

#include "board/geometry.h"
#include "eval/king_pawn_table.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "eval/psqt.h"
#include "movegen/generators.h"
#include "protocol/engine.h"
#include "protocol/options.h"
#include "protocol/uci.h"
#include "protocol/uci_listener.h"
#include "search/transposition.h"

namespace velkoro {

void engine_initialization() {
    static bool done = false;
    if (done) return;
    done = true;
    options_initialization();
    uci_listener_install();
    engine_shared().table.initialization(HASH);
    engine_worker().table = engine_shared().table.view();
    initialization_capture();
    pile_initialization();  // geometry, then the Zobrist keys
    pawn_initialization();  // king shelter tables
    initialization_value();
    king_pawn_initialization();
    static_initialization();
    new_game_reset();
}

}  // namespace velkoro
