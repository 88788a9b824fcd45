// One self-play game of the data generator.
#pragma once

#include <cstdint>
#include <vector>

#include "datagen/datagen.h"

namespace velkoro {

// Plays game `index` of the settings' seed on this thread and returns its quiet positions, labelled with
// the result. The game depends on the settings and the index only.
std::vector<training_position> play_game(const datagen_settings& settings, int64_t index);

}  // namespace velkoro
