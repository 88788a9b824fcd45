// One self-play game of the data generator.
#pragma once

#include <cstdint>
#include <vector>

#include "datagen/datagen.h"
#include "datagen/game_format.h"

namespace velkoro {

struct search_worker;

struct position_record;

// Plays game `index` of the settings' seed with the worker (on tables of its own) and returns it from its start
// after the opening, each quiet position's move scored, the rest without a score. The game depends on the
// settings and the index only.
game_record play_game(search_worker& w, const datagen_settings& settings, int64_t index);

// Plays on from the worker's board until a rule or an adjudication ends the game: appends the moves to the
// game's and sets its result.
void play_on(search_worker& w, const datagen_settings& settings, game_record& game);

// The engine's move in a position as a game record holds it.
uint16_t game_move_of(const position_record& position, uint16_t move);

}  // namespace velkoro
