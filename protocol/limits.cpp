// Time allocation of the go command: a target time, three soft stopping times and a hard limit.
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
#include "search/parameters.h"
#include "search/request.h"
#include "search/root.h"

namespace velkoro {

int32_t movestogo_old = 0;
int32_t total_moves = 0;
int64_t total_time_white = 0;
int64_t total_time_black = 0;

int64_t process_clock() {
    timespec used;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<int64_t>(used.tv_sec) * 1000000 + used.tv_nsec / 1000;
}

namespace {

// Values beyond these are absurd; bounding them keeps every product below in range.
constexpr int64_t value_limit = 2147483647;
constexpr int64_t moves_limit = 10000;

struct clock_situation {
    bool time_given[2] = {false, false};
    int64_t time[2] = {0, 0};  // microseconds, White then Black
    int64_t increment[2] = {0, 0};
    int64_t moves_to_go = 0;
    int64_t move_time = time_unbounded;  // hard limit from "movetime"
};

// The Move Overhead, at least 10 ms, is kept of a fixed time per move for the answer to travel; of a very
// short one, half.
int64_t move_time_limit(int64_t move_time) {
    move_time = std::max<int64_t>(move_time, 1000);
    return std::max(move_time - std::max<int64_t>(MOVE_OVERHEAD * 1000, 10000), move_time / 2);
}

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

void read_go_line(search_worker& w, const char* line, clock_situation& clocks) {
    char word[word_size];
    const char* text = read_word(line, word, sizeof word);  // "go"
    while (*text) {
        text = read_word(text, word, sizeof word);
        // The Ponder option only says that the interface may ponder; a "go ponder" ponders either way.
        if (is(word, "ponder")) w.limits.pondering = 1;
        if (is(word, "infinite")) w.limits.infinite = true;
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
                for (int i = 0; i < w.limits.move_count; ++i) known |= w.limits.moves[i] == move;
                if (!known && w.limits.move_count < search_moves_capacity)
                    w.limits.moves[w.limits.move_count++] = static_cast<uint16_t>(move);
            }
            continue;
        }
        if (!takes_value(word)) continue;
        char value_word[word_size];
        text = read_word(text, value_word, sizeof value_word);
        const std::optional<int64_t> read = go_value(word, value_word, value_limit);
        if (!read) continue;  // refused, and said so
        const int64_t value = *read;
        if (is(word, "depth")) w.limits.depth = static_cast<int32_t>(value < 2 ? 1 : value);
        if (is(word, "movetime")) clocks.move_time = move_time_limit(value * 1000);
        if (is(word, "wtime")) clocks.time[0] = value * 1000, clocks.time_given[0] = true;
        if (is(word, "btime")) clocks.time[1] = value * 1000, clocks.time_given[1] = true;
        if (is(word, "winc")) clocks.increment[0] = value * 1000;
        if (is(word, "binc")) clocks.increment[1] = value * 1000;
        if (is(word, "movestogo")) clocks.moves_to_go = std::clamp<int64_t>(value, -moves_limit, moves_limit);
        if (is(word, "nodes")) w.limits.nodes = static_cast<uint64_t>(std::max<int64_t>(value, 1));
        if (is(word, "mate")) w.limits.mate = static_cast<int32_t>(std::clamp<int64_t>(value, 1, 127));
    }
}

// The most one move may take out of the time left: the answer must reach the interface while the clock still
// runs, so a margin stays behind, half of a clock of under 100 ms.
int64_t hard_ceiling(int64_t time_left) { return time_left - std::min<int64_t>(time_left / 2, 50000); }

int64_t percent_of(int64_t time, int percent) { return time * percent / 100; }

// A share of the time left, and of the increment that comes back with the move.
int64_t clock_share(int64_t time_left, int64_t inc, int percent) {
    return percent_of(time_left, percent) + percent_of(inc, PARAMETERS.time_increment_share);
}

// Time that may be spent out of a remaining time: keeps a safety margin.
int64_t usable(int64_t time, int numerator, int denominator) {
    return std::max(time * numerator / denominator, time - 500000);
}

// With a known number of moves to the next time control.
int64_t allocate_period(search_worker& w, int64_t usable_time, int64_t inc, int64_t n, int64_t period_total) {
    movestogo_old = static_cast<int32_t>(n);
    const float denominator = static_cast<float>(period_total) * static_cast<float>(n);
    w.limits.factor =
        denominator > 0 ? static_cast<float>(total_moves) * static_cast<float>(usable_time) / denominator : 1.0f;
    // A clock well ahead of the period's pace would otherwise grant one move about half of it: above 1.2 the
    // factor counts as 1.2, which keeps both limits where they stand just below it.
    const float factor = n > 2 ? std::min(w.limits.factor, 1.2f) : w.limits.factor;
    int64_t desired;
    if (factor < 1)
        desired = usable_time / n + inc;
    else
        desired = static_cast<int64_t>(
            std::min(static_cast<float>(inc) + static_cast<float>(usable_time / n) * factor * factor,
                     static_cast<float>(usable_time)));
    if (n > 2) {
        const float share = static_cast<float>(n + 2) / static_cast<float>(3 * n);
        w.limits.time_max = static_cast<int64_t>(
            std::min(share * static_cast<float>(usable_time) * factor, 6.0f * static_cast<float>(desired)));
    } else {
        w.limits.time_max = (usable_time * n + usable_time) / (2 * n);
    }
    w.limits.time_max = std::max<int64_t>(w.limits.time_max, 10000);
    return desired;
}

// Sudden death: a share of the remaining time, less when the clock is low.
int64_t allocate_sudden_death(search_worker& w, int64_t m, int64_t inc, int64_t reserve) {
    const search_parameters& p = PARAMETERS;
    const int64_t h = m / 20;
    int64_t desired, battle;
    if (inc < h) {
        desired =
            m / std::max<int64_t>(((p.time_moves - reserve) * m / 20 - p.time_increment_weight * inc) / h, 1) + inc;
        battle = m / std::max<int64_t>((p.time_max_moves * m / 20 - p.time_max_increment * inc) / h, 1);
    } else {
        desired = m / (28 - reserve) + inc;
        battle = m / 2;
    }
    if (m < 500000) {
        desired = 5000;
        // Never more than half of what is left: a fixed 10 ms would overstep a clock of a few milliseconds.
        w.limits.time_max = std::min<int64_t>(10000, m / 2);
    } else if (m < 1000000 && inc < 500000) {
        desired = m / 80;
        w.limits.time_max = h;
    } else if (m < 2000000 && inc < 500000) {
        w.limits.time_max = m / 10;
    } else {
        w.limits.time_max = battle;
    }
    return desired;
}

}  // namespace

int64_t tuning_nodes = 0;

void search_initialization(const char* line) {
    search_worker& w = engine_worker();
    limits_reset(w);
    w.limits.lines = MULTI_PV;

    clock_situation clocks;
    read_go_line(w, line, clocks);
    if (tuning_nodes > 0 && !w.limits.nodes) w.limits.nodes = static_cast<uint64_t>(tuning_nodes);

    // Pondering saves time on the moves it predicts, so more of the clock may go into each move.
    int64_t reserve = 0;
    if (PONDER) reserve = MPH == 3 ? 6 : MPH == 2 ? 4 : 0;

    // The lag between interface and engine is kept back from both clocks before anything is allocated.
    for (int64_t& time : clocks.time) time = std::max<int64_t>(time - MOVE_OVERHEAD * 1000, 0);
    const int us = w.board.position.white_to_move ? 0 : 1;
    if (!clocks.time_given[us]) {
        w.limits.time_max = clocks.move_time;
        w.limits.analysis = 1;
        // A go that sets no limit at all analyses until "stop", as "go infinite" does.
        if (!search_limited(w.limits)) w.limits.infinite = true;
        return;
    }
    const int64_t time_left = clocks.time[us];
    const int64_t inc = std::max<int64_t>(clocks.increment[us], 0);
    const int64_t m = std::max<int64_t>(usable(time_left, 9, 10), 0);

    // A new period: a new game, more moves to go than last time, or more time than the period started with
    // (the totals of an earlier period say nothing about this one).
    const int64_t period_total = us == 0 ? total_time_white : total_time_black;
    if (w.root.GAME_NEW || clocks.moves_to_go > movestogo_old || usable(time_left, 95, 100) > period_total) {
        total_moves = static_cast<int32_t>(clocks.moves_to_go);
        total_time_white = usable(clocks.time[0], 95, 100);
        total_time_black = usable(clocks.time[1], 95, 100);
    }

    int64_t desired = clocks.moves_to_go > 0 ? allocate_period(w, m, inc, clocks.moves_to_go,
                                                               us == 0 ? total_time_white : total_time_black)
                                             : allocate_sudden_death(w, m, inc, reserve);
    const search_parameters& p = PARAMETERS;
    // Whatever the allocation grants, one move takes no more than a share of the clock and of the increment.
    if (p.time_max_share)
        w.limits.time_max = std::min(w.limits.time_max, clock_share(time_left, inc, p.time_max_share));
    w.limits.time_max = std::min({w.limits.time_max, std::max<int64_t>(hard_ceiling(time_left), 0), clocks.move_time});
    desired = std::max<int64_t>(desired, 5000);
    w.limits.time_desired = desired;
    w.limits.time_easy = percent_of(desired, p.time_easy);
    w.limits.time_battle = percent_of(desired, p.time_battle);
    w.limits.time_ordinary = percent_of(desired, p.time_ordinary);
    if (p.time_drop)
        w.limits.time_drop = std::min(percent_of(desired, p.time_drop), clock_share(time_left, inc, p.time_drop_share));
    if (p.time_stable_iterations) w.limits.time_stable = percent_of(desired, p.time_stable);
    w.limits.analysis = 0;
}

}  // namespace velkoro
