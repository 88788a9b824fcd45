// Training data for the network: self-play games at a fixed node count or depth, their quiet positions with
// the search score and the game's result, written as game records (datagen/game_format.h).
#pragma once

#include <cstdint>
#include <string>

namespace velkoro {

// One position in the older record files, 32 bytes, little-endian, still read by the trainer and made from game
// files for the scripts that read records. The occupied squares as a bitboard (bit n = square n,
// a1 = 0); the piece codes of the occupied squares from a1 upwards, two to a byte, the first in the low
// half (codes as the board keeps them: colour in bit 3, kind in bits 0-2: 1 pawn, 2 knight, 3 king, 4 and 5
// bishop, 6 rook, 7 queen); the side to move (0 White, 1 Black); the score of a search of the position in
// centipawns from White's side; the game's result from White's side (0 loss, 1 draw, 2 win).
struct training_position {
    uint64_t occupied;
    uint8_t pieces[16];
    uint8_t side_to_move;
    uint8_t result;
    int16_t score;
    uint8_t unused[4];
};
static_assert(sizeof(training_position) == 32);

struct datagen_settings {
    int64_t games = 1000;
    int64_t nodes = 5000;  // per move, when no depth is given
    int depth = 0;         // per move; 0 for the node count
    int threads = 1;
    uint64_t seed = 1;
    int random_plies = 8;      // of the opening, uniformly among the legal moves
    int opening_margin = 300;  // an opening the first search scores beyond this is dropped
    int hash_megabytes = 16;   // per thread
    bool network = true;       // the searches evaluate with the network (when one is loaded), else with the terms
    int chess960_percent = 0;  // of the games start from one of the 960 back-rank arrangements
    std::string out = "training.bin";
};

// "datagen --games N (--nodes K | --depth D) --threads T --seed S --out FILE [--plies P] [--margin M]
// [--hash MB] [--network 0|1] [--chess960 PERCENT]": false, with `error` saying why, when an argument is
// unknown or not a number in range.
bool datagen_arguments(int argc, char** argv, datagen_settings& settings, std::string& error);

// Plays the games and writes them in game order, each training position once per file (a position met again
// is written as a move without its score), so that a seed gives the same file whatever the thread count;
// prints a progress line now and then. FILE.progress records the settings: a run with the same settings
// continues after the file's last whole game (a larger --games extends it; a torn record after it is cut
// off), one with other settings is refused. Returns the process exit status.
int datagen(const datagen_settings& settings);

}  // namespace velkoro
