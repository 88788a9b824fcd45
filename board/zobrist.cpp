// The deterministic key generator and the key tables.
#include "board/zobrist.h"

#include <initializer_list>

namespace velkoro {

uint64_t ZOBRIST[16][64];
uint64_t zobrist_oo[16];
uint64_t zobrist_ep[8];
uint64_t zobrist_move_white;
uint64_t rand0 = 1;

namespace {
constexpr uint64_t seed = 1;
constexpr uint64_t multiplier = 0x79a51220a173d66dULL;  // 8765432181103515245
constexpr uint64_t increment = 0x499602d3ULL;           // 1234567891
}  // namespace

uint64_t RAND64() {
    // Four steps of the congruential generator; its low bits are weak, so only bits 32..47 of each are used.
    uint64_t result = 0;
    for (int piece = 0; piece < 4; ++piece) {
        rand0 = rand0 * multiplier + increment;
        result = (result << 16) | ((rand0 >> 32) & 0xFFFF);
    }
    return result;
}

void zobrist_init() {
    rand0 = seed;
    zobrist_move_white = RAND64();
    zobrist_oo[0] = 0;
    for (int right : {1, 2, 4, 8}) zobrist_oo[right] = RAND64();
    // Combined rights are XORs of the single rights, so a change of rights is one XOR of the difference.
    for (int rights = 1; rights < 16; ++rights) {
        if ((rights & (rights - 1)) == 0) continue;
        zobrist_oo[rights] = 0;
        for (int right : {1, 2, 4, 8})
            if (rights & right) zobrist_oo[rights] ^= zobrist_oo[right];
    }
    for (auto& row : ZOBRIST)
        for (uint64_t& entry : row) entry = RAND64();
    for (uint64_t& entry : zobrist_ep) entry = RAND64();
}

}  // namespace velkoro
