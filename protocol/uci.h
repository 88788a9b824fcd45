// The command loop's dispatcher and the commands it handles directly.
#pragma once

#include <cstdint>

namespace velkoro {

// One input line without its line end; may modify it. Re-entered by the polls of a running search.
void parse(char* line);

void uci();
[[noreturn]] void quit();

// Puts the start position on the board, derives it and clears what a new game clears.
void new_game_reset();

}  // namespace velkoro
