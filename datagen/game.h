// One self-play game of the data generator.
#pragma once

#include <cstdint>
#include <vector>

#include "datagen/datagen.h"

namespace velkoro {

struct search_worker;

// Plays game `index` of the settings' seed with the worker (on tables of its own) and returns its quiet
// positions, labelled with the result. The game depends on the settings and the index only.
std::vector<training_position> play_game(search_worker& w, const datagen_settings& settings, int64_t index);

}  // namespace velkoro
