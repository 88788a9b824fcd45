// The score scale K of a data set: the whole number for which sigmoid(score / K) predicts the games' results best.
#pragma once

#include <cstdint>
#include <vector>

#include "train/data.h"
#include "train/pool.h"

namespace velkoro::train {

// Least squares over the listed games' positions, at most about two million of them (whole games drawn by the
// seed): a coarse logarithmic sweep from 10 to the engine's largest scale, then every whole number around its
// best.
int fit_scale(const training_data& data, const std::vector<uint32_t>& games, uint64_t seed, task_pool& pool);

}  // namespace velkoro::train
