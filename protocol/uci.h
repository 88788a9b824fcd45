// The command loop's dispatcher and the commands it handles directly.
#pragma once

#include <cstdint>

namespace velkoro {

// One input line without its line end; may modify it. Re-entered by the polls of a running search.
void parse(char* line);

void uci();
[[noreturn]] void quit();

// Puts the start position on the board, derives it and forgets what earlier searches learnt.
void new_game_reset();

// Forgets everything a search has learnt: both tables and their ages, the evaluation cache and the pawn hash,
// histories and positional gains, the root's memory of the last search. The next search is a fresh engine's.
void forget_learning();

}  // namespace velkoro
