// The "d" command: the board as a diagram from White's side, its FEN and its key.
#include "protocol/display.h"

#include <cinttypes>
#include <cstdio>

#include "board/position.h"
#include "protocol/engine.h"
#include "protocol/fen.h"
#include "protocol/tablebase_options.h"

namespace velkoro {

void display_board() {
    const board_state& b = game_board();
    static constexpr char letters[] = " PNKBBRQ?pnkbbrq";
    static constexpr const char* rule = "   +---+---+---+---+---+---+---+---+\n";
    printf("\n%s", rule);
    for (int rank = 7; rank >= 0; --rank) {
        printf(" %d |", rank + 1);
        for (int file = 0; file < 8; ++file) printf(" %c |", letters[b.position.board[make_square(file, rank)] & 15]);
        printf("\n%s", rule);
    }
    printf("     a   b   c   d   e   f   g   h\n\n");
    char fen[128];
    printf("Fen: %s\n", fen_text(b, fen));
    printf("Key: %016" PRIx64 "\n", b.current->key);
    fflush(stdout);
    tablebase_verdict_print();
}

}  // namespace velkoro
