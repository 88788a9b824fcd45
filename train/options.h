// The trainer's command line: the data, the network's shape, the schedule and the run's settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "eval/network.h"

namespace velkoro::train {

// The inputs a side sees by its own king's square (as it sees the board): the bucket of each square, and whether
// a king on files e-h sees the files reversed.
struct king_layout {
    uint8_t bucket[64]{};
    bool mirror = false;
    int buckets = 1;
};

// A layout by name (none, mirror, 4, 8, 16, 32) or as a comma-separated list of 32 bucket numbers (files a-d,
// mirrored) or 64 (every square, not mirrored); false with `error` saying why.
bool parse_king_layout(const std::string& text, king_layout& layout, std::string& error);

struct train_options {
    std::vector<std::string> data;
    std::string out;
    int epochs = 30;
    int batch = 16384;
    double lr = 0.001;
    std::vector<int> drops;  // epochs after which the rate falls to a tenth, in place of the cosine
    std::string init;        // a network file to start from
    int scale = 0;           // 0: fitted, or the --init network's
    int hidden = 256;
    int output_buckets = 1;
    std::string king_layout_text = "none";
    king_layout kings;
    network_activation activation = network_activation::clipped;  // what the output layer reads
    double blend = 0.5;                                           // weight of the search score in the target
    uint64_t seed = 1;
    double validation = 0.05;
    int threads = 4;
    int until = 0;  // stop after this epoch (0: after the last), to go on later from the checkpoint
};

// "--data FILE [FILE ...] --out NETWORK [options]", from argv[first] on; false with `error` saying why.
bool parse_train_options(int argc, char** argv, int first, train_options& options, std::string& error);

// The options' help text.
extern const char* const train_usage;

}  // namespace velkoro::train
