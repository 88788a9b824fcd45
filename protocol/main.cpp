// Process entry: banner, tables, the start position, then the command loop.
#include <cstdio>

#include "protocol/identity.h"
#include "protocol/input.h"
#include "protocol/startup.h"
#include "protocol/uci.h"

using namespace velkoro;

namespace {

void print_banner() {
    printf("Velkoro %s x86_64\n", velkoro_version);
    printf("built %s %s\n", __DATE__, __TIME__);
    printf("a UCI chess engine by %s\n", velkoro_authors);
    printf("%s\n\n", velkoro_owners);
    fflush(stdout);
}

char line[input_line_size];

}  // namespace

int main() {
    print_banner();
    engine_initialization();
    while (read_line(line)) parse(line);
    quit();
}
