// Move text in coordinate notation.
#include "protocol/notation.h"

#include <cstring>

#include "board/types.h"

namespace velkoro {

char* move_notation(uint32_t move, char* buffer) {
    move &= 0x7fff;
    if (move == 0) {
        strcpy(buffer, "NULL");
        return buffer;
    }
    const int from = move_from(move), to = move_to(move);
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
