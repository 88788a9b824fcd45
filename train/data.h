// The training data in memory: game records from game files and from the older record files (turned into games
// as they are read), an index of the games, and the positions of a list of games decoded a window at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datagen/datagen.h"
#include "train/pool.h"

namespace velkoro::train {

struct game_entry {
    uint64_t offset;     // of the record in the bytes
    uint32_t positions;  // training positions it holds
};

struct training_data {
    std::vector<uint8_t> bytes;  // the records back to back
    std::vector<game_entry> games;
    int64_t positions = 0;
    uint64_t checksum = 0;  // of the records' own checksums, in order: what the data is, for a resumed run

    // Reads the files in the order given; a file's torn or damaged tail is left out with a line on stdout.
    bool load(const std::vector<std::string>& paths, std::string& error);
    const uint8_t* record(uint32_t game) const { return bytes.data() + games[game].offset; }
};

// The positions of the listed games, game after game, each game's in its order, decoded in parallel; with a
// slot for each position (a permutation of them all), position n goes to out[slot[n]].
void decode_games(const training_data& data, const uint32_t* games, size_t count, std::vector<training_position>& out,
                  task_pool& pool, const std::vector<uint32_t>* slot = nullptr);

// Positions of a list of games, taken a batch at a time: the games are decoded a window of about
// window_positions at a time, each window shuffled or not.
class position_stream {
  public:
    static constexpr int64_t window_positions = int64_t{1} << 21;
    // Unshuffled, the positions come in the games' order; shuffled, each window in the order drawn by the seed for
    // this pass (an epoch).
    position_stream(const training_data& data, std::vector<uint32_t> games, task_pool& pool, bool shuffled = false,
                    uint64_t seed = 0, uint64_t pass = 0);
    // Up to `count` positions; fewer only at the end.
    size_t take(training_position* out, size_t count);

  private:
    void next_window();
    const training_data& data_;
    std::vector<uint32_t> games_;
    task_pool& pool_;
    bool shuffled_;
    uint64_t seed_, pass_;
    size_t next_game_ = 0;
    uint64_t windows_ = 0;
    std::vector<training_position> window_;
    std::vector<uint32_t> slot_;
    size_t at_ = 0;
};

}  // namespace velkoro::train
