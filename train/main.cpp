// velkoro-train: the network's trainer, and the commands that convert and inspect its data.
#include <cstdio>
#include <cstring>
#include <string>

#include "train/data_tools.h"
#include "train/options.h"
#include "train/trainer.h"

using namespace velkoro::train;

// Picks a data command by the first argument and otherwise treats the arguments as training
// options. The data commands get argv unchanged and skip the command word themselves.
int main(int argc, char** argv) {
    const char* command = argc > 1 ? argv[1] : "";
    if (strcmp(command, "convert") == 0) return convert_command(argc, argv);
    if (strcmp(command, "expand") == 0) return expand_command(argc, argv);
    if (strcmp(command, "info") == 0) return info_command(argc, argv);
    // Without arguments the usage text comes with status 2, as an error; when asked for, with 0.
    if (argc < 2 || strcmp(command, "--help") == 0 || strcmp(command, "-h") == 0) {
        printf(
            "%s  velkoro-train convert FILE [FILE ...] --out GAMES\n  velkoro-train expand GAMES [GAMES ...] --out "
            "RECORDS\n  velkoro-train info FILE [FILE ...]\n",
            train_usage);
        return argc < 2 ? 2 : 0;
    }
    train_options options;
    std::string error;
    // Training has no command word, so its options start at index 1.
    if (!parse_train_options(argc, argv, 1, options, error)) {
        fprintf(stderr, "train: %s\n%s", error.c_str(), train_usage);
        return 2;
    }
    return run_training(options);
}
