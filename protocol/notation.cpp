// Move text in coordinate notation.
#include "protocol/notation.h"

#include <cstring>

#include "board/position.h"
#include "board/setup.h"
#include "board/types.h"
#include "protocol/engine.h"

namespace velkoro {

char* move_notation(uint32_t move, char* buffer) {
    move &= 0x7fff;
    if (move == 0) {
        strcpy(buffer, "NULL");
        return buffer;
    }
    const int from = move_from(move);
    int to = move_to(move);
    // Chess960 writes castling as the king taking its own rook, the only form that is never ambiguous there.
    if (chess960 && move_special_of(move) == special_castling) {
        const Color colour = rank_of(from) == 0 ? White : Black;
        to = game_board()
                 .position.castling_rook[castling_index(colour, file_of(to) == 6 ? castling_short : castling_long)];
    }
    char* out = buffer;
    *out++ = static_cast<char>('a' + file_of(from));
    *out++ = static_cast<char>('1' + rank_of(from));
    *out++ = static_cast<char>('a' + file_of(to));
    *out++ = static_cast<char>('1' + rank_of(to));
    if (move_is_promotion(move)) *out++ = "0123nbrq"[move_special_of(move)];
    *out = '\0';
    return buffer;
}

}  // namespace velkoro
