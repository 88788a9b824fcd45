// The exchange balance by the swap list; a man leaving the square's lines uncovers the slider behind it.
#include "movegen/exchange.h"

#include <algorithm>
#include <bit>

#include "board/geometry.h"
#include "board/position.h"

namespace velkoro {

namespace {

constexpr int king_worth = 20000;
constexpr int worth_of_code[8] = {0, 100, 325, king_worth, 325, 325, 500, 975};

// The squares from each square to the board's edge in each direction: the first four directions run to higher
// squares (north, north-east, north-west, east), the last four to lower ones.
struct ray_table {
    bitboard ray[8][64];
};
constexpr int ray_steps[8][2] = {{0, 1}, {1, 1}, {-1, 1}, {1, 0}, {0, -1}, {-1, -1}, {1, -1}, {-1, 0}};
constexpr ray_table make_rays() {
    ray_table t{};
    for (int d = 0; d < 8; ++d)
        for (int s = 0; s < 64; ++s)
            for (int file = (s & 7) + ray_steps[d][0], rank = (s >> 3) + ray_steps[d][1];
                 file >= 0 && file <= 7 && rank >= 0 && rank <= 7; file += ray_steps[d][0], rank += ray_steps[d][1])
                t.ray[d][s] |= bitboard{1} << (rank * 8 + file);
    return t;
}
constexpr ray_table rays = make_rays();

// The direction of each line from a square to another, -1 where they share none.
struct direction_table {
    int8_t of[64][64];
};
constexpr direction_table make_directions() {
    direction_table t{};
    for (auto& row : t.of)
        for (int8_t& d : row) d = -1;
    for (int d = 0; d < 8; ++d)
        for (int s = 0; s < 64; ++s)
            for (int to = 0; to < 64; ++to)
                if ((rays.ray[d][s] >> to) & 1) t.of[s][to] = static_cast<int8_t>(d);
    return t;
}
constexpr direction_table directions = make_directions();
constexpr bool diagonal_direction[8] = {false, true, true, false, false, true, true, false};

// The squares a slider on `s` reaches in direction d over `occupied`, the first man in the way included.
bitboard ray_reach(int d, int s, bitboard occupied) {
    const bitboard ray = rays.ray[d][s], blockers = ray & occupied;
    if (!blockers) return ray;
    const int first = d < 4 ? std::countr_zero(blockers) : 63 - std::countl_zero(blockers);
    return ray ^ rays.ray[d][first];
}

// The men of either colour that attack `to` over an occupancy that shrinks one man at a time: read from the
// whole board once, after which a man taken away can only uncover the slider behind it on its line from `to`.
struct attacker_set {
    bitboard diagonal, straight, found;
    attacker_set(const position_record& p, int to) {
        const bitboard* b = p.bitboard;
        diagonal = b[white_bishop_light] | b[white_bishop_dark] | b[white_queen] | b[8 + white_bishop_light] |
                   b[8 + white_bishop_dark] | b[8 + white_queen];
        straight = b[white_rook] | b[white_queen] | b[8 + white_rook] | b[8 + white_queen];
        found = (attack_pawn_white[to] & b[white_pawn]) | (attack_pawn_black[to] & b[8 + white_pawn]) |
                (attack_knight[to] & (b[white_knight] | b[8 + white_knight])) |
                (attack_king[to] & (b[white_king] | b[8 + white_king])) | (attack_bishop(p, to) & diagonal) |
                (attack_rook(p, to) & straight);
    }
    // The man on `s` has left `occupied`.
    void uncover(int to, int s, bitboard occupied) {
        if (const int d = directions.of[to][s]; d >= 0)
            found |= ray_reach(d, to, occupied) & (diagonal_direction[d] ? diagonal : straight);
        found &= occupied;
    }
};

// The cheapest of one side's attackers: its square, or -1 (the order is by worth, the king last).
int cheapest(const bitboard* b, bitboard attackers, int own) {
    constexpr int order[7] = {white_pawn, white_knight, white_bishop_light, white_bishop_dark,
                              white_rook, white_queen,  white_king};
    for (const int code : order)
        if (const bitboard found = attackers & b[own + code]) return std::countr_zero(found);
    return -1;
}

}  // namespace

template <Color Us>
int exchange_value(const position_record& p, uint32_t move) {
    const int from = move_from(move), to = move_to(move);
    const int special = move_special_of(move);
    if (special == special_castling) return 0;
    const bitboard* b = p.bitboard;
    bitboard occupied = p.occupied & ~(bitboard{1} << from);
    attacker_set attackers(p, to);
    attackers.uncover(to, from, occupied);
    int gain[34];
    gain[0] = worth_of_code[p.board[to] & 7];
    if (special == special_en_passant) {
        gain[0] = 100;
        const int taken = Us == White ? to - 8 : to + 8;
        occupied &= ~(bitboard{1} << taken);
        attackers.uncover(to, taken, occupied);
    }
    int on_square = worth_of_code[p.board[from] & 7];
    int taker = colour_traits<Us>::enemy;  // the colour index of the side to take next
    int d = 0;
    while (d < 32) {
        const int q = cheapest(b, attackers.found & b[taker], taker);
        if (q < 0) break;
        // A king may not take a man the other side still defends.
        if ((p.board[q] & 7) == white_king && (attackers.found & b[taker ^ 8])) break;
        ++d;
        gain[d] = on_square - gain[d - 1];
        on_square = worth_of_code[p.board[q] & 7];
        occupied &= ~(bitboard{1} << q);
        attackers.uncover(to, q, occupied);
        taker ^= 8;
    }
    while (d > 0) {
        gain[d - 1] = -std::max(-gain[d - 1], gain[d]);
        --d;
    }
    return gain[0];
}

template int exchange_value<White>(const position_record& p, uint32_t move);
template int exchange_value<Black>(const position_record& p, uint32_t move);

}  // namespace velkoro
