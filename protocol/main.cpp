// Process entry: banner, tables, the start position, then the command loop.
#include <cstdio>
#include <cstring>

#include "protocol/bench.h"
#include "datagen/datagen.h"
#include "protocol/identity.h"
#include "protocol/input.h"
#include "protocol/startup.h"
#include "protocol/uci.h"

using namespace velkoro;

namespace {

void print_banner() {
    printf("Velkoro %s %s\n", velkoro_version, velkoro_architecture);
    printf("built %s %s\n", __DATE__, __TIME__);
    printf("a UCI chess engine by %s\n", velkoro_authors);
    printf("copyright %s, %s; %s\n", velkoro_rights_holder, velkoro_date, velkoro_license);
    printf("%s\n", velkoro_owners);
    printf("dedicated %s\n\n", velkoro_dedication);
    fflush(stdout);
}

char line[input_line_size];

// "velkoro bench [depth]", as engine-testing frameworks call it: the bench without reading any input.
int bench_from_command_line(int argc, char** argv) {
    engine_initialization();
    char command[64];
    snprintf(command, sizeof command, "bench %s", argc > 2 ? argv[2] : "");
    bench(command);
    return 0;
}

// "velkoro datagen ...": self-play games for the network's training data.
int datagen_from_command_line(int argc, char** argv) {
    datagen_settings settings;
    std::string error;
    if (!datagen_arguments(argc, argv, settings, error)) {
        fprintf(stderr, "datagen: %s\n", error.c_str());
        return 2;
    }
    engine_initialization();
    return datagen(settings);
}

}  // namespace

int main(int argc, char** argv) {
    print_banner();
    if (argc > 1 && strcmp(argv[1], "bench") == 0) return bench_from_command_line(argc, argv);
    if (argc > 1 && strcmp(argv[1], "datagen") == 0) return datagen_from_command_line(argc, argv);
    engine_initialization();
    while (read_line(line)) parse(line);
    quit();
}
