// Game files read a chunk at a time, and the older 32-byte records turned into games and back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "datagen/datagen.h"
#include "datagen/game_format.h"

namespace velkoro {

// The records of a game file in order, without holding the file: stops at the end of the file or at its first
// torn or damaged record, so that a file cut at any byte reads as the games before the cut.
class game_file_reader {
  public:
    game_file_reader() = default;
    game_file_reader(const game_file_reader&) = delete;
    game_file_reader& operator=(const game_file_reader&) = delete;
    ~game_file_reader();
    // false, with `error` saying why, when the file cannot be read or does not start with the game file header.
    bool open(const std::string& path, std::string& error);
    // The next whole record and its length, or null at the end: valid until the next call.
    const uint8_t* next(size_t& length);
    // Bytes of the file up to the end of the last record returned (the header's at the start).
    uint64_t offset() const { return offset_; }
    // The bytes after the last whole record, once next() has returned null: a torn or damaged tail.
    uint64_t tail() const { return size_ - offset_; }
    bool read_failed() const { return failed_; }

  private:
    bool fill();
    FILE* file_ = nullptr;
    std::vector<uint8_t> buffer_;
    size_t begin_ = 0, end_ = 0;
    uint64_t offset_ = 0, size_ = 0;
    bool at_eof_ = false, failed_ = false;
};

// 32-byte records to game records: a record one move on from the one before it (the other side to move, the
// same result) continues that record's game, any other starts a game of its own.
class record_converter {
  public:
    explicit record_converter(std::vector<uint8_t>& out) : out_(out) {}
    // false for a record no position can have (a man without a code, a side or result out of range).
    bool add(const training_position& record);
    // Writes the game still open; call once after the last record.
    void finish();
    int64_t games() const { return games_; }

  private:
    std::vector<uint8_t>& out_;
    game_record game_;
    uint8_t board_[64]{};  // the open game's last position
    int side_ = 0;
    int16_t score_ = 0;
    bool open_ = false;
    int64_t games_ = 0;
};

// The 32-byte record of a position.
training_position training_record(const uint8_t board[64], int side_to_move, int score, int result);
// Appends the training positions of a record that game_record_length accepted, as 32-byte records.
void game_training_records(const uint8_t* record, std::vector<training_position>& out);

}  // namespace velkoro
