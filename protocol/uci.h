// The command loop's dispatcher and the commands it handles directly.
#pragma once

#include <cstdint>

namespace velkoro {

extern uint8_t GAME_NEW;        // 1 after a new-game reset until the next search starts
extern int32_t hole_previous;   // depth of the previous search; 1000 after a reset
extern int32_t root_rapid;      // 0 after a reset

// One input line without its line end; may modify it. Re-entered by the polls of a running search.
void parse(char* line);

void uci();
[[noreturn]] void quit();

// Puts the start position on the board, derives it and clears what a new game clears.
void new_game_reset();

}  // namespace velkoro
