// Process entry: banner, tables, the start position, then the command loop.
#include <cstdio>

#include "board/geometry.h"
#include "board/position.h"
#include "eval/king_pawn_table.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "eval/psqt.h"
#include "movegen/generators.h"
#include "protocol/identity.h"
#include "protocol/input.h"
#include "protocol/options.h"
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
    pawn_zobrist_initialization();
    options_initialization();
    history_reset();
    initialization_capture();
    // The table builders join here in start-up order as they land.
    pile_initialization();  // geometry, then the Zobrist keys
    pawn_initialization();  // king shelter tables
    initialization_value();
    king_pawn_initialization();
    static_initialization();
    new_game_reset();
    while (read_line(line)) parse(line);
    quit();
}
