// Loading the training data and decoding its games into positions, a window at a time.
#include "train/data.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "datagen/game_file.h"
#include "datagen/game_format.h"
#include "train/random.h"

namespace velkoro::train {

namespace {

// Gathers training files into one byte buffer of game records and turns chosen games back into
// positions. training_data::load appends each file, converting plain records to games on the way,
// then walks the new bytes to index them by offset, which stays valid when the buffer moves.
// decode_games uses that index to give every game its own output range, so tasks can write in
// parallel. position_stream calls it through next_window whenever take runs out of decoded
// positions; it keeps references to the data and the pool, so both must outlive it.
constexpr size_t records_a_read = 1 << 16;

// Leaves the file at its start for the reading that follows. A failure gives -1, which
// convert_records refuses together with an empty file.
int64_t file_size(FILE* file) {
    if (fseek(file, 0, SEEK_END) != 0) return -1;
    const long size = ftell(file);
    rewind(file);
    return size;
}

// The 32-byte records of a file as games at the end of `bytes`.
bool convert_records(const std::string& path, FILE* file, std::vector<uint8_t>& bytes, std::string& error) {
    const int64_t size = file_size(file);
    if (size <= 0 || size % static_cast<int64_t>(sizeof(training_position))) {
        error = path + ": " + std::to_string(size) + " bytes, neither a game file nor a whole number of " +
                std::to_string(sizeof(training_position)) + "-byte records";
        return false;
    }
    record_converter converter(bytes);
    std::vector<training_position> records(records_a_read);
    int64_t read = 0;
    // read runs on across the chunks, so the error names the record's zero-based place in the
    // whole file.
    for (size_t got; (got = fread(records.data(), sizeof(training_position), records.size(), file)) > 0;)
        for (size_t i = 0; i < got; ++i, ++read)
            if (!converter.add(records[i])) {
                error = path + ": record " + std::to_string(read) + " holds no position";
                return false;
            }
    converter.finish();
    // fread returns 0 for an error as well as for the end, and only the count against the size
    // tells them apart.
    if (read * static_cast<int64_t>(sizeof(training_position)) != size) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

bool read_games(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    game_file_reader reader;
    if (!reader.open(path, error)) return false;
    size_t length;
    while (const uint8_t* record = reader.next(length)) bytes.insert(bytes.end(), record, record + length);
    if (reader.read_failed()) {
        error = "cannot read " + path;
        return false;
    }
    if (reader.tail())
        printf("%s: the %llu bytes after the last whole game are left out\n", path.c_str(),
               static_cast<unsigned long long>(reader.tail()));
    return true;
}

}  // namespace

bool training_data::load(const std::vector<std::string>& paths, std::string& error) {
    // Room for all at once (records take less than half their bytes as games), so that little is copied twice.
    uintmax_t room = 0;
    for (const std::string& path : paths) {
        std::error_code failed;
        const uintmax_t size = std::filesystem::file_size(path, failed);
        // A size that is no multiple of the record size cannot be a record file: with 32-byte
        // records, 1000 bytes reserve 1000, while 3200 reserve 1600. A wrong guess costs only a
        // regrowth.
        if (!failed) room += size % sizeof(training_position) ? size : size / 2;
    }
    bytes.reserve(bytes.size() + room);
    for (const std::string& path : paths) {
        FILE* file = fopen(path.c_str(), "rb");
        if (!file) {
            error = "cannot open " + path;
            return false;
        }
        uint8_t header[game_file_header_size];
        // The content decides the format, not the file's name. The rewind gives convert_records
        // the bytes read here; read_games opens the path itself.
        const bool games_file =
            fread(header, 1, sizeof header, file) == sizeof header && game_file_header_valid(header, sizeof header);
        rewind(file);
        const size_t start = bytes.size();
        const bool read = games_file ? read_games(path, bytes, error) : convert_records(path, file, bytes, error);
        fclose(file);
        if (!read) return false;
        const size_t games_before = games.size();
        // Starts at this file's first byte, so games of earlier files are not indexed twice.
        for (size_t at = start; at < bytes.size();) {
            const size_t length = game_record_length(bytes.data() + at, bytes.size() - at);
            const uint8_t* record = bytes.data() + at;
            games.push_back({at, static_cast<uint32_t>(game_scored_positions(record))});
            positions += games.back().positions;
            // The multiplication after each xor makes the order of the games count, which a plain
            // xor would not.
            checksum = (checksum ^ game_detail::read_le(record, 4)) * 0x100000001b3ULL;
            at += length;
        }
        if (games.size() == games_before) {
            error = path + ": no games";
            return false;
        }
    }
    return true;
}

void decode_games(const training_data& data, const uint32_t* games, size_t count, std::vector<training_position>& out,
                  task_pool& pool, const std::vector<uint32_t>* slot) {
    constexpr size_t games_a_task = 64;
    // Running totals: games of 3, 0 and 5 positions give 0, 3, 3, 8, so the third game starts at 3
    // and out holds 8.
    std::vector<size_t> first(count + 1, 0);
    for (size_t i = 0; i < count; ++i) first[i + 1] = first[i] + data.games[games[i]].positions;
    out.resize(first[count]);
    // Rounded up: 130 games make three tasks, the last with two games.
    pool.run(static_cast<int64_t>((count + games_a_task - 1) / games_a_task), [&](int64_t task) {
        const size_t end = std::min(count, static_cast<size_t>(task + 1) * games_a_task);
        for (size_t i = static_cast<size_t>(task) * games_a_task; i < end; ++i) {
            // The game must yield exactly as many positions as its index entry says, or it would
            // run into the next game's range.
            size_t n = first[i];
            game_positions(data.record(games[i]), [&](const uint8_t* board, int side, int score, int result) {
                out[slot ? (*slot)[n] : n] = training_record(board, side, score, result);
                ++n;
            });
        }
    });
}

position_stream::position_stream(const training_data& data, std::vector<uint32_t> games, task_pool& pool, bool shuffled,
                                 uint64_t seed, uint64_t pass)
    : data_(data), games_(std::move(games)), pool_(pool), shuffled_(shuffled), seed_(seed), pass_(pass) {}

void position_stream::next_window() {
    // Whole games are taken until the window size is reached, so the last one may carry the window
    // past it.
    const size_t first = next_game_;
    for (int64_t held = 0; next_game_ < games_.size() && held < window_positions; ++next_game_)
        held += data_.games[games_[next_game_]].positions;
    if (shuffled_) {  // each position decoded straight into its shuffled place
        int64_t count = 0;
        for (size_t g = first; g < next_game_; ++g) count += data_.games[games_[g]].positions;
        slot_.resize(static_cast<size_t>(count));
        for (uint32_t n = 0; n < slot_.size(); ++n) slot_[n] = n;
        // Pass and window number together select the random stream, so each window is shuffled
        // differently, yet the same seed and pass repeat the order.
        random_stream random(seed_, draw::window_order, pass_ << 32 | windows_);
        shuffle(slot_.data(), slot_.size(), random);
    }
    decode_games(data_, games_.data() + first, next_game_ - first, window_, pool_, shuffled_ ? &slot_ : nullptr);
    ++windows_;
    at_ = 0;
}

size_t position_stream::take(training_position* out, size_t count) {
    size_t taken = 0;
    while (taken < count) {
        // Also true before the first window, when both are 0. The continue checks again, because a
        // window of games without positions is empty.
        if (at_ == window_.size()) {
            if (next_game_ == games_.size()) break;
            next_window();
            continue;
        }
        const size_t n = std::min(count - taken, window_.size() - at_);
        std::copy_n(window_.data() + at_, n, out + taken);
        at_ += n;
        taken += n;
    }
    return taken;
}

}  // namespace velkoro::train
