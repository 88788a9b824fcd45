// Self-play for training data: games from random openings, every move a search of a fixed node count.
#include "protocol/datagen.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "board/make.h"
#include "board/position.h"
#include "movegen/generators.h"
#include "movegen/legal.h"
#include "protocol/limits.h"
#include "protocol/notation.h"
#include "protocol/number.h"
#include "protocol/position_command.h"
#include "search/conventions.h"
#include "search/draw.h"
#include "search/limits.h"
#include "search/root.h"
#include "search/threads.h"
#include "search/transposition.h"

namespace velkoro {

namespace {

// A small, fast generator that any seed starts well.
struct random_source {
    // Each call adds an odd constant, so the state passes through all 2^64 values before it
    // repeats, and a seed of zero works as well as any other.
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
};

bool in_check() { return POSITION.white_to_move ? king_attacked<White>() : king_attacked<Black>(); }

// Plays a move of the current position through the position command, history and all.
void play(uint32_t move) {
    char text[8];
    move_notation(move, text);
    legal_moves(text);
}

// Kings alone, or with one minor piece beside them: nobody can mate.
bool too_little_to_mate() {
    const bitboard* b = POSITION.bitboard;
    const bitboard minors = b[white_knight] | b[white_bishop_light] | b[white_bishop_dark] | b[black_knight] |
                            b[black_bishop_light] | b[black_bishop_dark];
    const bitboard kings = b[white_king] | b[black_king];
    // Any pawn, rook or queen leaves a bit in the first test. King and knight against king counts
    // one minor and is drawn; a bishop on each side counts two and plays on.
    return (POSITION.occupied & ~kings & ~minors) == 0 && std::popcount(minors) <= 1;
}

// Writes the current board into `out`, or returns false when it holds more than 32 pieces. Score
// and result stay zero here: play_game sets the score at once and the result when the game is
// over.
bool pack(training_position& out) {
    out = {};
    out.occupied = POSITION.occupied;
    if (std::popcount(out.occupied) > 32) return false;
    int n = 0;
    for (bitboard squares = out.occupied; squares; ++n) {
        const int square = pop_lowest(squares);
        // Two piece codes share a byte, in the order pop_lowest yields the squares: piece 4 takes
        // the low half of pieces[2], piece 5 the high half. A reader walks `occupied` in the same
        // order to find each code's square. The codes are ORed in, so `out` must start cleared.
        out.pieces[n / 2] |= static_cast<uint8_t>(POSITION.board[square] << (4 * (n % 2)));
    }
    out.side_to_move = POSITION.white_to_move ? 0 : 1;
    return true;
}

// One search of the current position to the node count; its best move and score from the mover's side.
struct search_result {
    uint32_t move;
    int32_t value;
};
search_result search_nodes(int64_t nodes) {
    char go[48];
    snprintf(go, sizeof go, "go nodes %" PRId64, nodes);
    search_initialization(go);
    search();
    return {static_cast<uint32_t>(root_move), root_value};
}

void new_game() {
    list_zobrist_clear();
    forget_thread_learning();
    positional_initialization("startpos");
}

// A few random plies, then a search: an opening it finds lopsided, or a game over within it, is drawn again.
void random_opening(const datagen_settings& s, random_source& random) {
    for (;;) {
        new_game();
        bool alive = true;
        for (int ply = 0; ply < s.random_plies && alive; ++ply) {
            uint16_t moves[move_list_any_size];
            const int count = POSITION.white_to_move ? legal_move_list<White>(moves) : legal_move_list<Black>(moves);
            // Mate or stalemate within the random plies. Leaving here also keeps the modulo below
            // from dividing by zero.
            if (count == 0)
                alive = false;
            else
                play(moves[random.next() % static_cast<uint64_t>(count)]);
        }
        // The random source is not reset, so the next attempt draws different moves.
        if (!alive) continue;
        const search_result first = search_nodes(s.nodes);
        // A zero move means that the last random ply ended the game. The margin is inclusive and
        // applies to either side's advantage.
        if (first.move && std::abs(first.value) <= s.opening_margin) return;
    }
}

constexpr int decided_score = 2500;  // a score beyond this, held for a while, decides the game
constexpr int decided_plies = 6;
constexpr int quiet_score = 10;  // late in a long game, scores this close to 0 for a while make a draw
// Plies are counted from the end of the random opening. With 12 quiet plies needed, ply 91 is the
// earliest at which this rule can end a game.
constexpr int quiet_from_ply = 80;
constexpr int quiet_plies = 12;
constexpr int longest_game = 400;

// Plays game `index` and returns its quiet positions, labelled with the result.
std::vector<training_position> play_game(const datagen_settings& s, int64_t index) {
    // The random draws depend on the seed and the game's index alone, not on which thread plays
    // the game or when.
    random_source random{s.seed * 0x2545F4914F6CDD1DULL + static_cast<uint64_t>(index)};
    random_opening(s, random);
    std::vector<training_position> kept;
    // Starts as a draw, so every exit that does not set it counts as one: the length limit, the
    // draw rules, stalemate and a run of quiet scores.
    int result = 1;  // from White's side: 0 loss, 1 draw, 2 win
    int decided = 0, quiet = 0;
    for (int ply = 0;; ++ply) {
        if (ply >= longest_game || fifty_move_draw() || repetition_draw() || too_little_to_mate()) break;
        // Needed twice below: to tell mate from stalemate when there is no move, and to leave out
        // positions in check.
        const bool check = in_check();
        const search_result r = search_nodes(s.nodes);
        if (r.move == 0) {  // mated or stalemated
            if (check) result = POSITION.white_to_move ? 0 : 2;
            break;
        }
        // Search scores are from the mover's side: +150 with Black to move becomes -150 here.
        const int white_score = POSITION.white_to_move ? r.value : -r.value;
        const bool noisy = POSITION.board[move_to(r.move)] != empty_square || (r.move & 0x6000) != 0;
        training_position p;
        // Mate scores are left out along with checks and noisy moves. pack comes last, so it runs
        // only for positions that passed the other tests.
        if (!check && !noisy && std::abs(r.value) < score_mate_zone && pack(p)) {
            p.score = static_cast<int16_t>(white_score);
            kept.push_back(p);
        }
        // One score below the threshold starts the count again. The winner is read from the sign
        // of the last score in the run.
        decided = std::abs(white_score) >= decided_score ? decided + 1 : 0;
        if (decided >= decided_plies) {
            result = white_score > 0 ? 2 : 0;
            break;
        }
        quiet = ply >= quiet_from_ply && std::abs(white_score) <= quiet_score ? quiet + 1 : 0;
        if (quiet >= quiet_plies) break;
        play(r.move);
    }
    // The result is known only now, so every kept position gets it in one pass.
    for (training_position& p : kept) p.result = static_cast<uint8_t>(result);
    return kept;
}

// Finished games wait here until every game before them is written.
struct game_writer {
    const datagen_settings* settings;
    FILE* file;
    // Taken by the workers without the mutex; the map, the file and the counters below are touched
    // by them only under it.
    std::atomic<int64_t> next_game{0};
    std::mutex mutex;
    std::map<int64_t, std::vector<training_position>> waiting;
    // Also the index of the next game to write, since games go out in order without gaps.
    int64_t written_games = 0;
    int64_t written_positions = 0;
    int64_t started_at = 0;
    int64_t last_report = 0;
    bool failed = false;

    void finished(int64_t index, std::vector<training_position> positions) {
        std::lock_guard lock(mutex);
        waiting.emplace(index, std::move(positions));
        // If games 0 and 2 are done, 2 waits; when 1 arrives, this loop writes 1 and then 2.
        for (auto at = waiting.find(written_games); at != waiting.end(); at = waiting.find(written_games)) {
            const auto& game = at->second;
            // A game with no kept positions writes nothing but still counts, or the games after it
            // would wait for ever. A failed write does not stop the run; datagen reports it at the
            // end.
            if (!game.empty() && fwrite(game.data(), sizeof(training_position), game.size(), file) != game.size())
                failed = true;
            written_positions += static_cast<int64_t>(game.size());
            ++written_games;
            waiting.erase(at);
        }
        const int64_t now = clock_();
        // The clock counts microseconds, so this reports at most every ten seconds, and once more
        // after the last game.
        if (now - last_report >= 10000000 || written_games == settings->games) {
            last_report = now;
            const double seconds = static_cast<double>(now - started_at) / 1e6;
            printf("datagen: games %" PRId64 "/%" PRId64 ", positions %" PRId64 ", %.0f positions/s\n", written_games,
                   settings->games, written_positions,
                   seconds > 0 ? static_cast<double>(written_positions) / seconds : 0.0);
            fflush(stdout);
        }
    }
};

void worker(int, void* context) {
    auto& writer = *static_cast<game_writer*>(context);
    initialization_zobrist(writer.settings->hash_megabytes);
    // fetch_add gives each index to one worker. Every worker ends by drawing an index past the
    // last game.
    for (int64_t g; (g = writer.next_game.fetch_add(1)) < writer.settings->games;)
        writer.finished(g, play_game(*writer.settings, g));
}

// Leaves `value` untouched when the text is not a number within the range.
bool read_number(const char* text, int64_t minimum, int64_t maximum, int64_t& value) {
    const std::optional<int64_t> number = whole_number(text, minimum, maximum);
    if (number) value = *number;
    return number.has_value();
}

}  // namespace

bool datagen_arguments(int argc, char** argv, datagen_settings& s, std::string& error) {
    // Options come in pairs of name and value from the third argument on. Settings not named keep
    // what the caller put in them, and those read before an error stay changed.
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
        } else if (key == "--threads") {
            if (!numeric(1, threads_maximum)) return false;
            s.threads = static_cast<int>(number);
        } else if (key == "--seed") {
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
        } else {
            error = "unknown argument " + key;
            return false;
        }
    }
    return true;
}

int datagen(const datagen_settings& settings) {
    // Opened before any game is played, so a path that cannot be written fails at once. An
    // existing file is emptied.
    FILE* file = fopen(settings.out.c_str(), "wb");
    if (!file) {
        fprintf(stderr, "datagen: cannot write %s\n", settings.out.c_str());
        return 1;
    }
    game_writer writer;
    writer.settings = &settings;
    writer.file = file;
    writer.started_at = writer.last_report = clock_();
    run_solo_threads(settings.threads, worker, &writer);
    // Closing flushes what is still buffered, so a failure here is a failed write too.
    const bool closed = fclose(file) == 0;
    if (writer.failed || !closed) {
        fprintf(stderr, "datagen: writing %s failed\n", settings.out.c_str());
        return 1;
    }
    return 0;
}

}  // namespace velkoro
