// Time allocation of the go command: a target time, three soft stopping times and a hard limit.
#include "protocol/limits.h"

#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "board/position.h"
#include "protocol/fen.h"
#include "protocol/options.h"
#include "protocol/uci.h"

namespace velkoro {

int32_t DEPTH = 255;
int64_t TIME_MAX = time_unbounded;
int64_t TIME_DESIRED = time_unbounded;
int64_t TIME_EASY = time_unbounded;
int64_t TIME_ORDINARY = time_unbounded;
int64_t TIME_BATTLE = time_unbounded;
float time_factor = 1.0f;
uint8_t PONDERING = 0;
uint8_t FIRST_TIME = 1;
uint8_t ANALYSIS = 0;
int64_t SEND = 0;
int64_t CLOCK = 0;
int64_t CLOCK_UCI = 0;
int64_t MOMENT = 0;

int32_t movestogo_old = 0;
int32_t total_moves = 0;
int64_t total_time_white = 0;
int64_t total_time_black = 0;

int64_t clock_() {
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
}

int64_t process_clock() {
    const int64_t micro = static_cast<int64_t>(clock()) * 1000000 / CLOCKS_PER_SEC;
    return micro / 1000000 * 1000000;
}

namespace {

// Values beyond these are absurd; bounding them keeps every product below in range.
constexpr int64_t value_limit = 2147483647;
constexpr int64_t moves_limit = 10000;

int64_t read_number(const char* word, int64_t limit) {
    char* end = nullptr;
    errno = 0;
    long long value = strtoll(word, &end, 10);
    if (end == word) return 0;
    return std::clamp<int64_t>(value, -limit, limit);
}

struct clock_situation {
    bool time_given[2] = {false, false};
    int64_t time[2] = {0, 0};  // microseconds, White then Black
    int64_t increment[2] = {0, 0};
    int64_t moves_to_go = 0;
};

void read_go_line(const char* line, clock_situation& clocks) {
    char word[word_size];
    const char* text = read_word(line, word, sizeof word);  // "go"
    while (*text) {
        text = read_word(text, word, sizeof word);
        if (strcmp(word, "ponder") == 0) {
            if (PONDER) PONDERING = 1;
            continue;
        }
        const bool has_value = strcmp(word, "depth") == 0 || strcmp(word, "movetime") == 0 ||
                               strcmp(word, "wtime") == 0 || strcmp(word, "btime") == 0 || strcmp(word, "winc") == 0 ||
                               strcmp(word, "binc") == 0 || strcmp(word, "movestogo") == 0;
        if (!has_value || !*text) continue;
        char value_word[word_size];
        text = read_word(text, value_word, sizeof value_word);
        const int64_t value = read_number(value_word, value_limit);
        if (strcmp(word, "depth") == 0) DEPTH = static_cast<int32_t>(value < 2 ? 1 : value);
        if (strcmp(word, "movetime") == 0) TIME_MAX = std::max<int64_t>(value, 1) * 1000 - 10000;
        if (strcmp(word, "wtime") == 0) clocks.time[0] = value * 1000, clocks.time_given[0] = true;
        if (strcmp(word, "btime") == 0) clocks.time[1] = value * 1000, clocks.time_given[1] = true;
        if (strcmp(word, "winc") == 0) clocks.increment[0] = value * 1000;
        if (strcmp(word, "binc") == 0) clocks.increment[1] = value * 1000;
        if (strcmp(word, "movestogo") == 0) clocks.moves_to_go = std::clamp<int64_t>(value, -moves_limit, moves_limit);
    }
}

// Time that may be spent out of a remaining time: keeps a safety margin.
int64_t usable(int64_t time, int numerator, int denominator) {
    return std::max(time * numerator / denominator, time - 500000);
}

// With a known number of moves to the next time control.
int64_t allocate_period(int64_t usable_time, int64_t inc, int64_t n, int64_t period_total) {
    movestogo_old = static_cast<int32_t>(n);
    const float denominator = static_cast<float>(period_total) * static_cast<float>(n);
    time_factor =
        denominator > 0 ? static_cast<float>(total_moves) * static_cast<float>(usable_time) / denominator : 1.0f;
    int64_t desired;
    if (time_factor < 1)
        desired = usable_time / n + inc;
    else
        desired = static_cast<int64_t>(
            std::min(static_cast<float>(inc) + static_cast<float>(usable_time / n) * time_factor * time_factor,
                     static_cast<float>(usable_time)));
    if (time_factor < 1.2f && n > 2) {
        const float share = static_cast<float>(n + 2) / static_cast<float>(3 * n);
        TIME_MAX = static_cast<int64_t>(
            std::min(share * static_cast<float>(usable_time) * time_factor, 6.0f * static_cast<float>(desired)));
    } else {
        TIME_MAX = (usable_time * n + usable_time) / (2 * n);
    }
    TIME_MAX = std::max<int64_t>(TIME_MAX, 10000);
    return desired;
}

// Sudden death: a share of the remaining time, less when the clock is low.
int64_t allocate_sudden_death(int64_t m, int64_t inc, int64_t reserve) {
    const int64_t h = m / 20;
    int64_t desired, battle;
    if (inc < h) {
        desired = m / std::max<int64_t>(((40 - reserve) * m / 20 - 12 * inc) / h, 1) + inc;
        battle = m / std::max<int64_t>((5 * m / 20 - 3 * inc) / h, 1);
    } else {
        desired = m / (28 - reserve) + inc;
        battle = m / 2;
    }
    if (m < 500000) {
        desired = 5000;
        // Never more than half of what is left: a fixed 10 ms would overstep a clock of a few milliseconds.
        TIME_MAX = std::min<int64_t>(10000, m / 2);
    } else if (m < 1000000 && inc < 500000) {
        desired = m / 80;
        TIME_MAX = h;
    } else if (m < 2000000 && inc < 500000) {
        TIME_MAX = m / 10;
    } else {
        TIME_MAX = battle;
    }
    return desired;
}

}  // namespace

void search_initialization(const char* line) {
    DEPTH = 255;
    TIME_DESIRED = TIME_MAX = time_unbounded;
    FIRST_TIME = 1;
    PONDERING = 0;
    time_factor = 1.0f;
    SEND = 0;

    clock_situation clocks;
    read_go_line(line, clocks);

    // Pondering saves time on the moves it predicts, so more of the clock may go into each move.
    int64_t reserve = 0;
    if (PONDER) reserve = MPH == 3 ? 6 : MPH == 2 ? 4 : 0;

    const int us = POSITION.white_to_move ? 0 : 1;
    if (!clocks.time_given[us]) {
        TIME_EASY = TIME_ORDINARY = TIME_BATTLE = time_unbounded;
        ANALYSIS = 1;
        return;
    }
    const int64_t inc = std::max<int64_t>(clocks.increment[us], 0);
    const int64_t m = std::max<int64_t>(usable(clocks.time[us], 9, 10), 0);

    if (GAME_NEW || clocks.moves_to_go > movestogo_old) {
        total_moves = static_cast<int32_t>(clocks.moves_to_go);
        total_time_white = usable(clocks.time[0], 95, 100);
        total_time_black = usable(clocks.time[1], 95, 100);
    }
    const int64_t period_total = us == 0 ? total_time_white : total_time_black;

    int64_t desired = clocks.moves_to_go > 0 ? allocate_period(m, inc, clocks.moves_to_go, period_total)
                                             : allocate_sudden_death(m, inc, reserve);
    desired = std::max<int64_t>(desired, 5000);
    TIME_DESIRED = desired;
    TIME_EASY = desired / 4;
    TIME_BATTLE = desired;
    TIME_ORDINARY = 3 * desired / 4;
    ANALYSIS = 0;
}

}  // namespace velkoro
