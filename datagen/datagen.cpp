// The data generator's run: its arguments, the games shared out to threads, and the file written in game
// order, each training position once, with a note of its settings so that a stopped run can continue.
#include "datagen/datagen.h"

#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "board/setup.h"
#include "datagen/game.h"
#include "datagen/game_file.h"
#include "eval/network_state.h"
#include "search/limits.h"
#include "search/threads.h"
#include "search/transposition.h"

namespace velkoro {

namespace {

// What makes a position a duplicate: its men and the side to move, not the labels.
uint64_t position_hash(const uint8_t board[64], int side_to_move) {
    // FNV-1a, one step per square and a last one for the side to move. Castling rights and the en
    // passant square are not hashed, so positions that differ only there count as the same.
    uint64_t h = 0xcbf29ce484222325ULL;
    for (int square = 0; square < 64; ++square) h = (h ^ board[square]) * 0x100000001b3ULL;
    return (h ^ static_cast<uint64_t>(side_to_move)) * 0x100000001b3ULL;
}

// The settings that decide the file's content; the game count may grow from one run to the next.
std::string settings_text(const datagen_settings& s) {
    char text[256];
    // With a depth set, nodes is written as 0, so two runs to the same depth match whatever their
    // node setting. Threads and hash size are left out, so a stopped run may continue with
    // different ones.
    snprintf(text, sizeof text,
             "seed %" PRIu64 " nodes %" PRId64 " depth %d plies %d margin %d network %d chess960 %d format compact",
             s.seed, s.depth > 0 ? 0 : s.nodes, s.depth, s.random_plies, s.opening_margin, s.network ? 1 : 0,
             s.chess960_percent);
    return text;
}

// FILE.progress: the settings, then the games and positions the file held complete when it was written.
struct progress_note {
    std::string settings;
    int64_t games = 0;
    int64_t positions = 0;
};

bool read_progress(const std::string& path, progress_note& note) {
    FILE* f = fopen(path.c_str(), "r");
    if (!f) return false;
    char line[512] = {};
    const bool read = fgets(line, sizeof line, f) != nullptr;
    fclose(f);
    if (!read) return false;
    // The settings are everything before the first " games ", which works only while settings_text
    // never produces that word itself.
    const char* games = strstr(line, " games ");
    if (!games) return false;
    note.settings.assign(line, static_cast<size_t>(games - line));
    return sscanf(games, " games %" SCNd64 " positions %" SCNd64, &note.games, &note.positions) == 2 &&
           note.games >= 0 && note.positions >= 0;
}

// Written beside and renamed over, so that a stop at any moment leaves the old note or the new one.
bool write_progress(const std::string& path, const progress_note& note) {
    const std::string partial = path + ".partial";
    FILE* f = fopen(partial.c_str(), "w");
    if (!f) return false;
    const bool written = fprintf(f, "%s games %" PRId64 " positions %" PRId64 "\n", note.settings.c_str(), note.games,
                                 note.positions) > 0;
    // fclose comes first so that the file is closed even when the print failed, and because
    // buffered output may only fail there. The rename happens only after both succeeded.
    return fclose(f) == 0 && written && rename(partial.c_str(), path.c_str()) == 0;
}

// Finished games wait here until every game before them is written.
struct game_writer {
    const datagen_settings* settings;
    FILE* file;
    std::string progress_path;
    // note.games doubles as the index of the next game to write, since games are written in order
    // from 0.
    progress_note note;
    // Claimed by the workers without the mutex; finished() takes the mutex before it touches the
    // other changing members.
    std::atomic<int64_t> next_game{0};
    std::mutex mutex;
    std::map<int64_t, game_record> waiting;
    std::unordered_set<uint64_t> seen;
    std::vector<uint8_t> bytes;
    int64_t duplicates = 0;
    int64_t started_at = 0;
    int64_t first_game = 0, first_positions = 0;
    int64_t last_report = 0;
    // Once set it stays set: the remaining games are still played, and datagen() returns 1 at the
    // end.
    bool failed = false;

    // A position the file already holds keeps its move and loses its score.
    void drop_seen(game_record& game) {
        // Replayed on a copy, because game.board must stay the starting position that is encoded
        // with the moves.
        uint8_t board[64];
        std::copy_n(game.board, 64, board);
        int side = game.side_to_move;
        for (game_ply& ply : game.plies) {
            // The flag is tested first, so an unscored position never enters the set and cannot
            // cost a later scored one its label. Repeats within one game are caught as well.
            if ((ply.move & game_move_scored) && !seen.insert(position_hash(board, side)).second) {
                ply.move &= static_cast<uint16_t>(~game_move_scored);
                ++duplicates;
            }
            // Played after the hash, which therefore describes the position before the move, the
            // one the score belongs to.
            game_play(board, ply.move);
            side ^= 1;
        }
    }

    void write(game_record& game) {
        // Must come before the encoding and before scored(), so that the file and the position
        // count both reflect the dropped scores.
        drop_seen(game);
        bytes.clear();
        if (!game_encode(game, bytes) || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) failed = true;
        note.positions += game.scored();
        ++note.games;
    }

    void finished(int64_t index, game_record game) {
        std::lock_guard lock(mutex);
        waiting.emplace(index, std::move(game));
        // Writes the longest unbroken run that is ready. With note.games at 5, games 6 and 7 only
        // wait; when 5 arrives, the loop writes 5, 6 and 7 and stops at 8.
        for (auto at = waiting.find(note.games); at != waiting.end(); at = waiting.find(note.games)) {
            write(at->second);
            waiting.erase(at);
        }
        const int64_t now = clock_();
        // The clock counts microseconds, so this saves and reports about every ten seconds, and
        // once more after the last game, which leaves the final note complete.
        if (now - last_report >= 10000000 || note.games == settings->games) {
            last_report = now;
            save();
            const double seconds = static_cast<double>(now - started_at) / 1e6;
            // The rates cover this run only, hence the subtraction of the resumed counts below; a
            // zero elapsed time gives a rate of zero instead of a division by zero.
            const double rate = seconds > 0 ? 1 / seconds : 0.0;
            printf("datagen: games %" PRId64 "/%" PRId64 ", positions %" PRId64 ", duplicates %" PRId64
                   ", %.1f games/s, %.0f positions/s\n",
                   note.games, settings->games, note.positions, duplicates,
                   static_cast<double>(note.games - first_game) * rate,
                   static_cast<double>(note.positions - first_positions) * rate);
            fflush(stdout);
        }
    }

    // The data first, then the note that vouches for it.
    void save() {
        // If the flush fails, the || skips the note, and the old one stays in place.
        if (fflush(file) != 0 || !write_progress(progress_path, note)) failed = true;
    }
};

void worker(int, void* context) {
    auto& writer = *static_cast<game_writer*>(context);
    solo_search own(writer.settings->hash_megabytes);
    // fetch_add gives each index to one thread. Each worker stops at its first index past the end,
    // so the counter overshoots: 100 games with 4 workers leave it at 104.
    for (int64_t g; (g = writer.next_game.fetch_add(1)) < writer.settings->games;)
        writer.finished(g, play_game(own.worker(), *writer.settings, g));
}

// Opens the file after its last whole game, cutting whatever a stopped run wrote after it, and learns the
// positions it holds; without a note, a new file.
FILE* open_for_resume(const datagen_settings& s, game_writer& writer, std::string& error) {
    progress_note note;
    // Refused before the data file is opened, so a run with other settings leaves it untouched.
    if (read_progress(writer.progress_path, note) && note.settings != writer.note.settings) {
        error = writer.progress_path + " was written with other settings (" + note.settings + ")";
        return nullptr;
    }
    // A run stopped before its first save left no note, so its file is begun again; opening with
    // "wb" empties it.
    FILE* probe = note.settings.empty() ? nullptr : fopen(s.out.c_str(), "rb");
    char header[game_file_header_size];
    const bool started = probe && fread(header, 1, sizeof header, probe) == sizeof header;
    if (probe) fclose(probe);
    if (!started) {  // nothing yet, or torn within the header
        FILE* file = fopen(s.out.c_str(), "wb");
        std::vector<uint8_t> bytes;
        game_file_header(bytes);
        if (file && fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            fclose(file);
            return nullptr;
        }
        return file;
    }
    game_file_reader reader;
    if (!reader.open(s.out, error)) return nullptr;
    // The note's counts are discarded and taken from the file, which may have grown since the last
    // save: a note of 120 games beside 125 whole ones resumes at game 125.
    note.games = note.positions = 0;
    size_t length;
    while (const uint8_t* record = reader.next(length)) {
        // Refills the set of seen positions, so that duplicates are also recognised across runs.
        game_positions(record, [&](const uint8_t* board, int side, int, int) {
            writer.seen.insert(position_hash(board, side));
            ++note.positions;
        });
        ++note.games;
    }
    // The loop above also ends on a read error. Going on would cut the file at that point and lose
    // the good games behind it.
    if (reader.read_failed()) {
        error = "cannot read " + s.out;
        return nullptr;
    }
    if (reader.tail())
        printf("datagen: %s: %" PRIu64 " bytes after its last whole game cut off\n", s.out.c_str(), reader.tail());
    FILE* file = fopen(s.out.c_str(), "r+b");
    // "r+b" opens without emptying the file. It is cut at the end of the last whole game, and the
    // seek makes the next game follow directly.
    if (!file || ftruncate(fileno(file), static_cast<off_t>(reader.offset())) != 0 || fseek(file, 0, SEEK_END) != 0) {
        if (file) fclose(file);
        return nullptr;
    }
    writer.note = note;
    return file;
}

bool read_number(const char* text, int64_t minimum, int64_t maximum, int64_t& value) {
    char* end = nullptr;
    const long long number = strtoll(text, &end, 10);
    // The whole text must be a number: "12x" and an empty text are refused, and value keeps its
    // old content.
    if (end == text || *end != '\0' || number < minimum || number > maximum) return false;
    value = number;
    return true;
}

}  // namespace

bool datagen_arguments(int argc, char** argv, datagen_settings& s, std::string& error) {
    // Options start at argv[2] and come as name and value pairs. One that is not given keeps the
    // value already in s, and a repeated one takes its last value.
    for (int i = 2; i < argc; i += 2) {
        const std::string key = argv[i];
        if (i + 1 >= argc) {
            error = key + " needs a value";
            return false;
        }
        const char* value = argv[i + 1];
        int64_t number = 0;
        auto numeric = [&](int64_t minimum, int64_t maximum) {
            if (read_number(value, minimum, maximum, number)) return true;
            error = key + " takes a number from " + std::to_string(minimum) + " to " + std::to_string(maximum);
            return false;
        };
        if (key == "--out") {
            s.out = value;
        } else if (key == "--games") {
            if (!numeric(1, int64_t{1} << 40)) return false;
            s.games = number;
        } else if (key == "--nodes") {
            if (!numeric(1, int64_t{1} << 32)) return false;
            s.nodes = number;
        } else if (key == "--depth") {
            if (!numeric(1, 60)) return false;
            s.depth = static_cast<int>(number);
        } else if (key == "--threads") {
            if (!numeric(1, threads_maximum)) return false;
            s.threads = static_cast<int>(number);
        } else if (key == "--seed") {
            // The number is read as signed, so seeds end at INT64_MAX although the field is
            // unsigned.
            if (!numeric(0, INT64_MAX)) return false;
            s.seed = static_cast<uint64_t>(number);
        } else if (key == "--plies") {
            if (!numeric(0, 40)) return false;
            s.random_plies = static_cast<int>(number);
        } else if (key == "--margin") {
            if (!numeric(0, 30000)) return false;
            s.opening_margin = static_cast<int>(number);
        } else if (key == "--hash") {
            if (!numeric(1, 4096)) return false;
            s.hash_megabytes = static_cast<int>(number);
        } else if (key == "--network") {
            if (!numeric(0, 1)) return false;
            s.network = number == 1;
        } else if (key == "--chess960") {
            if (!numeric(0, 100)) return false;
            s.chess960_percent = static_cast<int>(number);
        } else {
            error = "unknown argument " + key;
            return false;
        }
    }
    return true;
}

int datagen(const datagen_settings& settings) {
    if (settings.network && !network_active) {
        fprintf(stderr, "datagen: no network is loaded; --network 0 labels with the terms\n");
        return 1;
    }
    // Both globals are set before the worker threads start.
    network_active = settings.network;
    chess960 = settings.chess960_percent > 0;  // castling rights with the rooks on any files
    game_writer writer;
    writer.settings = &settings;
    writer.progress_path = settings.out + ".progress";
    // Must be filled in before open_for_resume, which compares it with the note on disk.
    writer.note.settings = settings_text(settings);
    std::string error;
    FILE* file = open_for_resume(settings, writer, error);
    if (!file) {
        // An empty error means that opening or writing the output itself failed. The temporary
        // string lives until fprintf returns, so its c_str() stays valid for the call.
        fprintf(stderr, "datagen: %s\n", error.empty() ? ("cannot write " + settings.out).c_str() : error.c_str());
        return 1;
    }
    writer.file = file;
    writer.first_game = writer.note.games;
    writer.first_positions = writer.note.positions;
    // The first index handed out must equal note.games. Starting higher would leave every finished
    // game waiting for one that nobody plays.
    writer.next_game = writer.note.games;
    writer.started_at = writer.last_report = clock_();
    if (writer.note.games < settings.games)
        run_solo_threads(settings.threads, worker, &writer);
    else
        writer.save();
    const bool closed = fclose(file) == 0;
    if (writer.failed || !closed) {
        fprintf(stderr, "datagen: writing %s failed\n", settings.out.c_str());
        return 1;
    }
    return 0;
}

}  // namespace velkoro
