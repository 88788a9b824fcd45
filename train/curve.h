// The loss curve of a run as a picture beside the network.
#pragma once

#include <string>
#include <vector>

namespace velkoro::train {

struct epoch_losses {
    int epoch;
    double training;
    double validation;  // negative without validation positions
};

// The training and validation losses by epoch as an SVG file; false when it cannot be written.
bool draw_curve(const std::vector<epoch_losses>& curve, const std::string& path);

}  // namespace velkoro::train
