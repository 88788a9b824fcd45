// The UCI options: their globals, their declarations and the setoption command.
#pragma once

#include <cstdint>

namespace velkoro {

extern int32_t HASH;           // main transposition table size in megabytes
extern uint8_t PONDER;         // Ponder option, 1 = true
extern int32_t MPH;            // Move on Ponderhit: 1 Never, 2 Sometimes, 3 Always
extern int32_t numCPU;         // configured processors, divides the CPU load figure
extern int32_t MOVE_OVERHEAD;  // milliseconds kept back from the clock for the lag to the interface
extern int32_t MULTI_PV;       // best lines a search reports

constexpr int32_t hash_minimum = 4;
#if defined(__wasm__)
// A WebAssembly build has one thread and a memory of at most 2 GB.
constexpr int32_t hash_maximum = 1024;
constexpr int32_t threads_option_maximum = 1;
#else
constexpr int32_t hash_maximum = 65536;
constexpr int32_t threads_option_maximum = 256;
#endif
constexpr int32_t hash_default = 256;
constexpr int32_t move_overhead_default = 10;
constexpr int32_t move_overhead_maximum = 5000;
constexpr int32_t multi_pv_maximum = 256;

// The level a search plays at: UCI_Elo under UCI_LimitStrength, else the Skill Level's place on the same
// scale below its top; 0 for full strength.
int32_t strength_elo_wanted();
// The seed of the level's choices: the Strength Seed, or when it is 0 one drawn afresh for each game.
uint64_t strength_seed();
// A new game draws a new seed.
void strength_new_game();
// Strength Pause: a level on the clock takes time over its moves as a person would; off, it answers at once.
extern bool strength_pause_wanted;

void options_initialization();

// Prints the "option name ..." lines of the uci block (no flush).
void print_option_declarations();

// The tuned parameters as SPSA tools read them: one line each of name, int, value, min, max, step, rate.
void print_tuning_parameters();

// The "setoption" line, whole; the line may be modified.
void setoption(char* line);

}  // namespace velkoro
