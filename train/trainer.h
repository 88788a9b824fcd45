// A training run from the command line's options: data, scale, epochs with their checkpoints, the network file.
#pragma once

#include "train/options.h"

namespace velkoro::train {

// Returns the process's exit status; prints the run's progress on stdout and what went wrong on stderr.
int run_training(const train_options& options);

}  // namespace velkoro::train
