// Where the tests find the endgame tables and the independent command-line prober, and what the prober says.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

namespace velkoro::testing {

inline bool file_exists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

// The folder of the 3- and 4-man tables: $VELKORO_SYZYGY_PATH, else ../shared/syzygy beside the source tree (where a
// clone next to the shared folder finds it); empty when neither holds them.
inline std::string tables_folder() {
    std::string candidates[] = {std::getenv("VELKORO_SYZYGY_PATH") ? std::getenv("VELKORO_SYZYGY_PATH") : "",
                                std::string(VELKORO_SOURCE_DIR) + "/../shared/syzygy"};
    for (const std::string& folder : candidates)
        if (!folder.empty() && file_exists(folder + "/KRvK.rtbw") && file_exists(folder + "/KQvKR.rtbz")) return folder;
    return "";
}

// Debian's fathom command: $VELKORO_FATHOM, else where the package puts it; empty when absent.
inline std::string fathom_command() {
    std::string candidates[] = {std::getenv("VELKORO_FATHOM") ? std::getenv("VELKORO_FATHOM") : "", "/usr/games/fathom",
                                "/usr/bin/fathom"};
    for (const std::string& command : candidates)
        if (!command.empty() && file_exists(command)) return command;
    return "";
}

// The prober's answer for a position: win-draw-loss for the side to move (-2 loss, -1 loss the fifty-move rule
// saves, 0 draw, 1 win it spoils, 2 win), the distance to zeroing, and whether the position is checkmate.
struct fathom_answer {
    int wdl;
    int dtz;
    bool mated;
};

inline int wdl_of_name(const std::string& name) {
    if (name == "Loss") return -2;
    if (name == "BlessedLoss") return -1;
    if (name == "Draw") return 0;
    if (name == "CursedWin") return 1;
    if (name == "Win") return 2;
    return -100;
}

inline std::string tag_value(const std::string& text, const std::string& tag) {
    const size_t at = text.find("[" + tag + " \"");
    if (at == std::string::npos) return "";
    const size_t start = at + tag.size() + 3;
    return text.substr(start, text.find('"', start) - start);
}

// Runs the command on the FEN; nothing when it cannot probe the position.
inline std::optional<fathom_answer> fathom_probe(const std::string& command, const std::string& folder,
                                                 const std::string& fen) {
    const std::string line = command + " --path='" + folder + "' '" + fen + "' 2>/dev/null";
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string text;
    std::array<char, 4096> chunk{};
    while (fgets(chunk.data(), static_cast<int>(chunk.size()), pipe)) text += chunk.data();
    pclose(pipe);
    const int wdl = wdl_of_name(tag_value(text, "WDL"));
    const std::string dtz = tag_value(text, "DTZ");
    if (wdl == -100 || dtz.empty()) return std::nullopt;
    // The command reports a checkmated side to move as "Win" at distance 0, with no move of any kind.
    const bool mated = wdl == 2 && dtz == "0" && tag_value(text, "WinningMoves").empty() &&
                       tag_value(text, "DrawingMoves").empty() && tag_value(text, "LosingMoves").empty();
    return fathom_answer{mated ? -2 : wdl, std::atoi(dtz.c_str()), mated};
}

// The placement field of a FEN for a board of piece letters by square (a1 = 0), '.' on the empty ones.
inline std::string placement_of(const char (&board)[64]) {
    std::string text;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const char c = board[rank * 8 + file];
            if (c == '.') {
                ++empty;
                continue;
            }
            if (empty) text += std::to_string(empty);
            empty = 0;
            text += c;
        }
        if (empty) text += std::to_string(empty);
        if (rank) text += '/';
    }
    return text;
}

// The first `fields` fields of a FEN, one blank apart.
inline std::string first_fields(const std::string& fen, int fields) {
    std::istringstream in(fen);
    std::string word, out;
    for (int i = 0; i < fields && in >> word; ++i) out += (i ? " " : "") + word;
    return out;
}

}  // namespace velkoro::testing
