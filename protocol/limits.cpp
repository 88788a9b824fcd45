// The go command read into a search's request: its words, and the options that bear on a search.
#include "protocol/limits.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "board/position.h"
#include "protocol/engine.h"
#include "protocol/fen.h"
#include "protocol/number.h"
#include "protocol/options.h"
#include "protocol/position_command.h"
#include "protocol/uci.h"
#include "search/request.h"
#include "search/root.h"
#include "search/strength.h"

namespace velkoro {

int64_t process_clock() {
    timespec used;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<int64_t>(used.tv_sec) * 1000000 + used.tv_nsec / 1000;
}

namespace {

// Values beyond these are absurd; bounding them keeps every product below in range.
constexpr int64_t value_limit = 2147483647;
constexpr int64_t moves_limit = 10000;

// Two squares and perhaps a promotion letter, as in e2e4 or e7e8q.
bool move_shaped(const char* token) {
    const size_t length = strlen(token);
    if (length != 4 && length != 5) return false;
    for (int i = 0; i < 4; i += 2)
        if (token[i] < 'a' || token[i] > 'h' || token[i + 1] < '1' || token[i + 1] > '8') return false;
    return length == 4 || strchr("nbrq", token[4]) != nullptr;
}

bool is(const char* word, const char* keyword) { return strcmp(word, keyword) == 0; }

// Keywords followed by a number.
bool takes_value(const char* word) {
    static const char* const keywords[] = {"depth", "movetime",  "wtime", "btime", "winc",
                                           "binc",  "movestogo", "nodes", "mate"};
    for (const char* keyword : keywords)
        if (is(word, keyword)) return true;
    return false;
}

void read_go_line(search_request& r, const char* line) {
    char word[word_size];
    const char* text = read_word(line, word, sizeof word);  // "go"
    while (*text) {
        text = read_word(text, word, sizeof word);
        // The Ponder option only says that the interface may ponder; a "go ponder" ponders either way.
        if (is(word, "ponder")) r.ponder = true;
        if (is(word, "infinite")) r.infinite = true;
        // The move list runs to the next word that is no move; moves not legal here are skipped, moves seen
        // twice count once.
        if (is(word, "searchmoves")) {
            for (const char* rest = text; *rest; text = rest) {
                char token[word_size];
                rest = read_word(rest, token, sizeof token);
                if (!move_shaped(token)) break;
                const uint32_t move = legal_move_of_token(token);
                if (!move) continue;
                bool known = false;
                for (int i = 0; i < r.move_count; ++i) known |= r.moves[i] == move;
                if (!known && r.move_count < search_moves_capacity)
                    r.moves[r.move_count++] = static_cast<uint16_t>(move);
            }
            continue;
        }
        if (!takes_value(word)) continue;
        char value_word[word_size];
        text = read_word(text, value_word, sizeof value_word);
        const std::optional<int64_t> read = go_value(word, value_word, value_limit);
        if (!read) continue;  // refused, and said so
        const int64_t value = *read;
        if (is(word, "depth")) r.depth = static_cast<int32_t>(value < 2 ? 1 : value);
        if (is(word, "movetime")) r.move_time = value * 1000;
        if (is(word, "wtime")) r.clock[0] = value * 1000, r.clock_given[0] = true;
        if (is(word, "btime")) r.clock[1] = value * 1000, r.clock_given[1] = true;
        if (is(word, "winc")) r.increment[0] = value * 1000;
        if (is(word, "binc")) r.increment[1] = value * 1000;
        if (is(word, "movestogo")) r.moves_to_go = std::clamp<int64_t>(value, -moves_limit, moves_limit);
        if (is(word, "nodes")) r.nodes = static_cast<uint64_t>(std::max<int64_t>(value, 1));
        if (is(word, "mate")) r.mate = static_cast<int32_t>(std::clamp<int64_t>(value, 1, 127));
    }
}

}  // namespace

int64_t tuning_nodes = 0;

search_request request_of_go(const char* line) {
    search_request r;
    read_go_line(r, line);
    if (tuning_nodes > 0 && !r.nodes) r.nodes = static_cast<uint64_t>(tuning_nodes);
    r.lines = MULTI_PV;
    r.move_overhead = int64_t{MOVE_OVERHEAD} * 1000;
    r.ponder_allowed = PONDER != 0;
    r.ponderhit_mode = MPH;
    r.elo = strength_elo_wanted();
    r.seed = r.elo ? strength_seed() : 0;
    r.level_pause = strength_pause_wanted;
    return r;
}

void search_initialization(const char* line) { search_prepare(engine_worker(), request_of_go(line)); }

}  // namespace velkoro
