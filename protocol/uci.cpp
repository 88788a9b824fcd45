// Dispatch of input lines, the identification block and the new-game reset.
#include "protocol/uci.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "board/position.h"
#include "board/setup.h"
#include "eval/evaluation.h"
#include "eval/pawn.h"
#include "movegen/generators.h"
#include "protocol/bench.h"
#include "protocol/commands.h"
#include "protocol/display.h"
#include "protocol/engine.h"
#include "protocol/eval_command.h"
#include "protocol/fen.h"
#include "protocol/identity.h"
#include "protocol/options.h"
#include "search/control.h"
#include "search/root.h"
#include "search/threads.h"
#include "search/transposition.h"

namespace velkoro {

namespace {

bool is(const char* line, const char* word) { return strcmp(line, word) == 0; }
bool starts(const char* line, const char* word) { return strncmp(line, word, strlen(word)) == 0; }

// A ucinewgame came while a search ran.
bool new_game_after_search = false;

void put_start_position(position_record& p) {
    static constexpr uint8_t back_rank[8] = {white_rook, white_knight,       white_bishop_dark, white_queen,
                                             white_king, white_bishop_light, white_knight,      white_rook};
    for (int file = 0; file < 8; ++file) {
        p.board[make_square(file, 0)] = back_rank[file];
        p.board[make_square(file, 1)] = white_pawn;
        p.board[make_square(file, 6)] = black_pawn;
    }
    // Black's back rank: the c8 bishop stands on a light square, the f8 bishop on a dark one.
    static constexpr uint8_t black_back_rank[8] = {black_rook, black_knight,      black_bishop_light, black_queen,
                                                   black_king, black_bishop_dark, black_knight,       black_rook};
    for (int file = 0; file < 8; ++file) p.board[make_square(file, 7)] = black_back_rank[file];
}

}  // namespace

void forget_learning() {
    search_shared& shared = engine_shared();
    search_worker& w = engine_worker();
    shared.table.clear();
    w.table = shared.table.view();
    forget_thread_learning(w);
    helpers_forget(shared);
}

void new_game_reset() {
    board_state& b = game_board();
    std::fill(std::begin(b.position.board), std::end(b.position.board), 0);
    std::fill_n(b.dynamic_initial, 256, dynamic_record{});
    b.current = b.dynamic_initial;
    b.position.white_to_move = 1;
    b.current->castle = 15;
    b.current->reversible = 0;
    b.current->en_passant = 0;
    put_start_position(b.position);
    b.stack_height = 0;
    fen_clock_reset();
    bitboard_initialization(b);
    forget_learning();
}

void uci() {
    printf("id name Velkoro %s %s\n", velkoro_version, velkoro_architecture);
    printf("id author %s\n", velkoro_authors);
    print_option_declarations();
    printf("uciok\n");
    fflush(stdout);
}

// Ends the process at once, helpers searching or not: nothing is left to tidy that the system does not.
void quit() {
    fflush(stdout);
    _exit(0);
}

void parse(char* line) {
    search_worker& w = engine_worker();
    if (is(line, "ponderhit")) ponderhit();
    if (is(line, "quit")) quit();
    if (is(line, "stop")) search_halt(w, halt_stop);
    if (is(line, "isready")) {
        engine_shared().table.ready();  // ready means the table is too: the next search starts at once
        printf("readyok\n");
        fflush(stdout);
    }
    if (is(line, "ucinewgame")) {
        // During a search the search ends first, with its answer; the go that ran it then resets.
        new_game_after_search = w.polls.jump_ok;
        search_halt(w, halt_stop);
        new_game_reset();
        strength_new_game();
    }
    if (w.polls.jump_ok) {
        // While searching, nothing below applies; an option would change what the search runs on.
        if (starts(line, "setoption")) {
            printf("info string setoption is not taken while a search runs\n");
            fflush(stdout);
        }
        return;
    }
    if (starts(line, "setoption")) setoption(line);
    if (starts(line, "go")) {
        go(line);
        if (new_game_after_search) {
            new_game_after_search = false;
            new_game_reset();
        }
    }
    if (starts(line, "position")) position(line + 8 + (line[8] != '\0'));
    if (is(line, "uci")) uci();
    if (is(line, "d")) display_board();
    if (is(line, "eval")) eval_command();
    if (is(line, "bench") || starts(line, "bench ")) bench(line);
    if (is(line, "tune")) print_tuning_parameters();
}

}  // namespace velkoro
