// SyzygyPath: the folders checked and loaded, the outcome told with an info string; the tables' verdict for "d".
#include "protocol/tablebase_options.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "protocol/engine.h"
#include "search/tablebase.h"

namespace velkoro {

namespace {

// Longer paths are refused: no folder list an interface sends comes near it.
constexpr size_t path_length_maximum = 4096;

bool is_folder(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Each folder of the list that is not one is named; the others may still hold tables.
void folders_check(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        const std::string folder = path.substr(start, end - start);
        if (!folder.empty() && !is_folder(folder)) printf("info string SyzygyPath: no folder %s\n", folder.c_str());
        start = end + 1;
    }
}

const char* const verdict_names[] = {"loss", "loss saved by the fifty-move rule", "draw",
                                     "win spoilt by the fifty-move rule", "win"};

}  // namespace

void syzygy_path_set(const char* value) {
    std::string path = value;
    while (!path.empty() && path.back() == ' ') path.pop_back();
    if (path == "<empty>") path.clear();
    if (path.size() > path_length_maximum) {
        printf("info string SyzygyPath longer than %zu characters refused; the tables stay as they were\n",
               path_length_maximum);
        fflush(stdout);
        return;
    }
    folders_check(path);
    fflush(stdout);
    const int men = tablebase_load(path.c_str());
    if (path.empty())
        printf("info string Syzygy tables unloaded\n");
    else if (men == 0)
        printf("info string no Syzygy tables found in %s\n", path.c_str());
    else
        printf("info string Syzygy tables loaded, the largest of %d men\n", men);
    fflush(stdout);
}

void tablebase_verdict_print() {
    int wdl = 0, dtz = 0;
    if (!tablebase_verdict(game_board(), wdl, dtz)) return;
    printf("Tablebases: %s, %d plies to zeroing\n", verdict_names[wdl + 2], dtz);
    fflush(stdout);
}

}  // namespace velkoro
