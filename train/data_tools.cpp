// The data commands: each reads its files a chunk at a time, so that a file of any size passes through.
#include "train/data_tools.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datagen/game_file.h"
#include "datagen/game_format.h"

namespace velkoro::train {

namespace {

// Implements the three data commands on two readers, each_game and each_record, which pass a
// file's contents one item at a time to a callback and count them in file_counts. is_game_file
// chooses between the readers by the header. convert sends both kinds into one game file, expand
// turns games into plain records, and info runs the readers only for their counts. The commands
// return 0 or 1 as the exit status, and the readers leave the reason for a failure in error.
constexpr size_t records_a_read = 1 << 16;

// The inputs before "--out" and the one output after it.
bool inputs_and_output(int argc, char** argv, std::vector<std::string>& inputs, std::string& output) {
    // Arguments 0 and 1 are the program and the command. Inputs may also follow the output:
    // "convert a --out g b" reads a and b.
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "--out") == 0 && i + 1 < argc && output.empty())
            output = argv[++i];
        else
            inputs.push_back(argv[i]);
    }
    return !inputs.empty() && !output.empty();
}

// A file that cannot be opened counts as no game file, so each_record then reports that it cannot
// be opened.
bool is_game_file(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t header[game_file_header_size];
    const bool games =
        fread(header, 1, sizeof header, f) == sizeof header && game_file_header_valid(header, sizeof header);
    fclose(f);
    return games;
}

// What a file holds, counted as it is read; false when it cannot be read at all.
struct file_counts {
    // games, tail and games_file are set only by each_game; for a record file they keep these
    // defaults.
    bool games_file = false;
    int64_t games = 0, positions = 0, bytes = 0, tail = 0;
};

int fail(const char* command, const std::string& message) {
    fprintf(stderr, "%s: %s\n", command, message.c_str());
    return 1;
}

// Feeds every game of a game file to `each`; false with `error` when it cannot be read.
template <class Each>
bool each_game(const std::string& path, file_counts& counts, std::string& error, Each&& each) {
    // The callback gets a pointer handed out by the reader and should use or copy the bytes before
    // it returns, as the next call to next may reuse them.
    game_file_reader reader;
    if (!reader.open(path, error)) return false;
    size_t length;
    while (const uint8_t* record = reader.next(length)) {
        ++counts.games;
        counts.positions += game_scored_positions(record);
        each(record, length);
    }
    counts.games_file = true;
    counts.bytes = static_cast<int64_t>(reader.offset());
    counts.tail = static_cast<int64_t>(reader.tail());
    if (reader.read_failed()) error = "cannot read " + path;
    return !reader.read_failed();
}

// Feeds every record of a record file to `each`; false with `error` when it is no record file.
template <class Each>
bool each_record(const std::string& path, file_counts& counts, std::string& error, Each&& each) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<training_position> records(records_a_read);
    for (size_t got; (got = fread(records.data(), sizeof(training_position), records.size(), f)) > 0;)
        for (size_t i = 0; i < got; ++i)
            if (!each(records[i])) {
                // positions grows only after a record is accepted, so here it is the zero-based
                // number of the refused one.
                error = path + ": record " + std::to_string(counts.positions) + " holds no position";
                fclose(f);
                return false;
            } else {
                ++counts.positions;
            }
    // Taken before fgetc, which would move the position. A file of 70 bytes gives two records,
    // then 70 % 32 = 6 marks it as not whole. An empty file passes with no records.
    counts.bytes = static_cast<int64_t>(ftell(f));
    const bool whole =
        !ferror(f) && fgetc(f) == EOF && counts.bytes % static_cast<int64_t>(sizeof(training_position)) == 0;
    fclose(f);
    if (!whole) error = path + " is neither a game file nor a whole number of 32-byte records";
    return whole;
}

bool write_all(FILE* f, const std::vector<uint8_t>& bytes) {
    return fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

}  // namespace

int convert_command(int argc, char** argv) {
    std::vector<std::string> inputs;
    std::string output, error;
    if (!inputs_and_output(argc, argv, inputs, output))
        return fail("convert", "usage: convert FILE [FILE ...] --out GAMES");
    FILE* out = fopen(output.c_str(), "wb");
    if (!out) return fail("convert", "cannot write " + output);
    std::vector<uint8_t> bytes;
    game_file_header(bytes);
    bool ok = write_all(out, bytes);
    // The count starts with the header, so the bytes a position reported at the end include it.
    int64_t games = 0, positions = 0, written = static_cast<int64_t>(bytes.size());
    for (const std::string& path : inputs) {
        file_counts counts;
        // Drops the header, already written, and what is left of the previous input; otherwise the
        // write after a record file would put them out again.
        bytes.clear();
        if (is_game_file(path)) {
            // Games are copied byte for byte, without decoding.
            ok = ok && each_game(path, counts, error, [&](const uint8_t* record, size_t length) {
                     ok = ok && fwrite(record, 1, length, out) == length;
                     written += static_cast<int64_t>(length);
                 });
            games += counts.games;
        } else {
            // Each record file has its own converter, finished before the next input begins.
            record_converter converter(bytes);
            ok = ok && each_record(path, counts, error, [&](const training_position& p) {
                     if (!converter.add(p)) return false;
                     // Written out once 4 MiB have gathered, so memory does not grow with the size
                     // of the input.
                     if (bytes.size() >= (size_t{1} << 22)) {
                         ok = ok && write_all(out, bytes);
                         written += static_cast<int64_t>(bytes.size());
                         bytes.clear();
                     }
                     return true;
                 });
            // Must come before the last write and before games() is read, so that whatever finish
            // still adds is included.
            converter.finish();
            ok = ok && write_all(out, bytes);
            written += static_cast<int64_t>(bytes.size());
            games += converter.games();
        }
        positions += counts.positions;
        if (!ok) break;
    }
    // Closes the output whatever happened before, and counts a failure to flush it.
    ok = fclose(out) == 0 && ok;
    // The readers fill error when an input fails; if it is empty, the output is to blame.
    if (!ok) return fail("convert", error.empty() ? "cannot write " + output : error);
    printf("%s: %" PRId64 " games, %" PRId64 " positions, %" PRId64 " bytes, %.2f bytes a position\n", output.c_str(),
           games, positions, written, positions ? double(written) / double(positions) : 0.0);
    return 0;
}

int expand_command(int argc, char** argv) {
    std::vector<std::string> inputs;
    std::string output, error;
    if (!inputs_and_output(argc, argv, inputs, output))
        return fail("expand", "usage: expand GAMES [GAMES ...] --out RECORDS");
    FILE* out = fopen(output.c_str(), "wb");
    if (!out) return fail("expand", "cannot write " + output);
    bool ok = true;
    int64_t positions = 0;
    // Kept outside the loops and cleared for each game, so its memory is used again.
    std::vector<training_position> records;
    for (const std::string& path : inputs) {
        file_counts counts;
        ok = ok && each_game(path, counts, error, [&](const uint8_t* record, size_t) {
                 records.clear();
                 game_training_records(record, records);
                 ok = ok && fwrite(records.data(), sizeof(training_position), records.size(), out) == records.size();
             });
        // Counted by each_game from the games' scored positions, not from the records written.
        positions += counts.positions;
        // A torn tail is reported but does not fail the command.
        if (counts.tail)
            printf("%s: the %" PRId64 " bytes after the last whole game are left out\n", path.c_str(), counts.tail);
        if (!ok) break;
    }
    ok = fclose(out) == 0 && ok;
    if (!ok) return fail("expand", error.empty() ? "cannot write " + output : error);
    printf("%s: %" PRId64 " records\n", output.c_str(), positions);
    return 0;
}

int info_command(int argc, char** argv) {
    if (argc < 3) return fail("info", "usage: info FILE [FILE ...]");
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string path = argv[i];
        file_counts counts;
        std::string error;
        // The whole file is read just to count it. The record callback accepts everything, so a
        // record that convert refuses still counts here.
        const bool read = is_game_file(path)
                              ? each_game(path, counts, error, [](const uint8_t*, size_t) {})
                              : each_record(path, counts, error, [](const training_position&) { return true; });
        if (!read) {
            fprintf(stderr, "info: %s\n", error.c_str());
            // One unreadable file makes the exit status 1, but the remaining files are still
            // shown.
            status = 1;
            continue;
        }
        printf("%s: %s, ", path.c_str(), counts.games_file ? "games" : "records");
        if (counts.games_file) printf("%" PRId64 " games, ", counts.games);
        printf("%" PRId64 " positions, %" PRId64 " bytes, %.2f bytes a position", counts.positions, counts.bytes,
               counts.positions ? double(counts.bytes) / double(counts.positions) : 0.0);
        if (counts.tail) printf(", %" PRId64 " bytes after the last whole game", counts.tail);
        printf("\n");
    }
    return status;
}

}  // namespace velkoro::train
