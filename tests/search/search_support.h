// Test support for the search: a small table, a root set up the way the search driver leaves it, and a table view.
#pragma once

#include <optional>
#include <string>

#include "board/position.h"
#include "eval/evaluation.h"
#include "movegen/generators.h"
#include "protocol/engine.h"
#include "protocol/limits.h"
#include "protocol/position_command.h"
#include "protocol/report.h"
#include "protocol/startup.h"
#include "search/histories.h"
#include "search/parameters.h"
#include "search/root.h"
#include "search/transposition.h"
#include "support/fen_board.h"

namespace velkoro::testing_support {

// The engine's tables with a small, empty transposition table and the learned tables of a new game.
inline void start_search_tables() {
    velkoro::testing::start_engine();
    static bool sized = false;
    if (!sized) table_resize_to(4);
    sized = true;
    table_clear();
    engine_worker().eval.gains.clear();
    engine_worker().moves.clear();
}

// Runs a position command ("startpos moves e2e4", "fen ...") and reshapes the records as the driver does
// before a search: keys on the repetition stack, the root in dynamic_initial[1], evaluated with open bounds.
inline void search_root(const std::string& command, bool analysis = false) {
    start_search_tables();
    positional_initialization(command.c_str());
    root_records_set(engine_worker(), analysis);
    valuation(game_board(), engine_worker().eval, valuation_lowest, valuation_highest, 0);
}
inline void search_fen(const std::string& fen, bool analysis = false) { search_root("fen " + fen, analysis); }

// The root's value after a quiet search of the position with the given parameter set, from a new game's state;
// the default set afterwards. A position refused or not searched leaves no_score, not the last search's value.
inline int root_value_of(parameter_set set, const std::string& fen, const char* go_line) {
    parameters_select(set);
    start_search_tables();
    forget_thread_learning(engine_worker());
    engine_worker().root.root_value = no_score;
    positional_initialization(("fen " + fen).c_str());
    search_initialization(go_line);
    report_silent = true;
    search_run(engine_worker());
    report_silent = false;
    parameters_select(parameter_set_default);
    return engine_worker().root.root_value;
}

// The entries of the current position's bucket that carry its lock.
inline int entries_with_lock(uint64_t key) {
    const table_slot* bucket = zobrist_bucket_of(engine_worker().table, key);
    int n = 0;
    for (int i = 0; i < zobrist_bucket; ++i) n += entry_read(bucket[i]).lock == static_cast<uint32_t>(key >> 32);
    return n;
}
// The first entry of the key's bucket with its lock, as read now; nothing when there is none.
inline std::optional<zobrist_entry> entry_of(uint64_t key) {
    const table_slot* bucket = zobrist_bucket_of(engine_worker().table, key);
    for (int i = 0; i < zobrist_bucket; ++i)
        if (const zobrist_entry e = entry_read(bucket[i]); e.lock == static_cast<uint32_t>(key >> 32)) return e;
    return std::nullopt;
}

}  // namespace velkoro::testing_support
