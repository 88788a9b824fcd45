// What the end-to-end cases share: reading up to the best move, the parts of a best-move or report line.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "uci/engine_process.h"

namespace velkoro::testing::uci_session {

using namespace std::chrono_literals;

inline bool starts_with(const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; }

// Lines up to and including the first "bestmove" line; empty if none comes within the (scaled) timeout.
inline std::vector<std::string> until_best_move(engine_process& engine, std::chrono::milliseconds timeout = 20000ms) {
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + patient(timeout);
    while (auto line = engine.read_line_by(deadline)) {
        lines.push_back(*line);
        if (starts_with(*line, "bestmove")) return lines;
    }
    return {};
}

// The move of a "bestmove" line.
inline std::string best_of(const std::vector<std::string>& lines) {
    if (lines.empty()) return "";
    const std::string& last = lines.back();
    const size_t end = last.find(' ', 9);
    return last.substr(9, end == std::string::npos ? std::string::npos : end - 9);
}

// The score text ("cp 12", "mate 2") of the last "info depth ... score" line.
inline std::string last_score(const std::vector<std::string>& lines) {
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const size_t at = line->find(" score ");
        if (!starts_with(*line, "info depth") || at == std::string::npos) continue;
        const size_t first = line->find(' ', at + 7);
        const size_t second = line->find(' ', first + 1);
        return line->substr(at + 7, second - at - 7);
    }
    return "";
}

inline std::string mirror_move(const std::string& move) {
    std::string mirrored = move;
    mirrored[1] = static_cast<char>('1' + '8' - move[1]);
    mirrored[3] = static_cast<char>('1' + '8' - move[3]);
    return mirrored;
}

// No "bestmove" line arrives within the wait (the search is still running). Not scaled: a slower engine only
// makes the silence likelier.
inline bool silent_for(engine_process& engine, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (auto line = engine.read_line_by(deadline))
        if (starts_with(*line, "bestmove")) return false;
    return true;
}

// Every line that comes within the period (not scaled).
inline std::vector<std::string> lines_for(engine_process& engine, std::chrono::milliseconds period) {
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + period;
    while (auto line = engine.read_line_by(deadline)) lines.push_back(*line);
    return lines;
}

// The word after `key` in a line, or "" when the line has no such word.
inline std::string word_after(const std::string& line, const std::string& key) {
    const size_t at = line.find(" " + key + " ");
    if (at == std::string::npos) return "";
    const size_t start = at + key.size() + 2;
    return line.substr(start, line.find(' ', start) - start);
}

// The "time" of the last report before the best move: how long the engine itself says it took, which a loaded
// machine cannot stretch the way it stretches the time the test sees; -1 without one.
inline long long reported_time(const std::vector<std::string>& lines) {
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (starts_with(*line, "info ") && !word_after(*line, "time").empty())
            return std::stoll(word_after(*line, "time"));
    return -1;
}

struct started_engine : engine_process {
    started_engine() { EXPECT_TRUE(skip_banner()); }
};

}  // namespace velkoro::testing::uci_session
