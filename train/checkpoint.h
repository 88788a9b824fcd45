// The state of a run after an epoch, written beside the network so that a stopped run can go on from there.
#pragma once

#include <string>
#include <vector>

#include "train/curve.h"
#include "train/model.h"

namespace velkoro::train {

// Written to PATH.partial and renamed over PATH: a stop at any moment leaves the last epoch's state or the new one.
bool save_checkpoint(const std::string& path, const std::string& settings, int epoch,
                     const std::vector<epoch_losses>& curve, const model& m);

enum class checkpoint_read { none, loaded, refused };
// The state of a file written for the same settings into `m`, `epoch` (the epochs done) and `curve`. Refused,
// with `error` saying why, when the file is of other settings or damaged; none when there is no file.
checkpoint_read load_checkpoint(const std::string& path, const std::string& settings, int& epoch,
                                std::vector<epoch_losses>& curve, model& m, std::string& error);

}  // namespace velkoro::train
