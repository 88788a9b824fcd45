// The exchange balance by the swap list, with slider attacks walked along the rays of the shrinking occupancy.
#include "movegen/exchange.h"

#include <algorithm>
#include <bit>

#include "board/geometry.h"
#include "board/position.h"

namespace velkoro {

namespace {

constexpr int king_worth = 20000;
constexpr int worth_of_code[8] = {0, 100, 325, king_worth, 325, 325, 500, 975};

// Squares a slider on `s` reaches along the given steps (file, rank) over `occupied`, the first man on each ray
// included.
template <int N>
bitboard slide(int s, bitboard occupied, const int (&steps)[N][2]) {
    bitboard reached = 0;
    for (const auto& step : steps) {
        int file = s & 7, rank = s >> 3;
        for (;;) {
            file += step[0];
            rank += step[1];
            if (file < 0 || file > 7 || rank < 0 || rank > 7) break;
            const bitboard b = bitboard{1} << (rank * 8 + file);
            reached |= b;
            if (occupied & b) break;
        }
    }
    return reached;
}
constexpr int diagonal_steps[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr int straight_steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// Every man of either colour on `occupied` that attacks `to`.
bitboard attackers_of(const bitboard* b, int to, bitboard occupied) {
    const bitboard diagonal = b[white_bishop_light] | b[white_bishop_dark] | b[white_queen] |
                              b[8 + white_bishop_light] | b[8 + white_bishop_dark] | b[8 + white_queen];
    const bitboard straight = b[white_rook] | b[white_queen] | b[8 + white_rook] | b[8 + white_queen];
    const bitboard found = (attack_pawn_white[to] & b[white_pawn]) | (attack_pawn_black[to] & b[8 + white_pawn]) |
                           (attack_knight[to] & (b[white_knight] | b[8 + white_knight])) |
                           (attack_king[to] & (b[white_king] | b[8 + white_king])) |
                           (slide(to, occupied, diagonal_steps) & diagonal) |
                           (slide(to, occupied, straight_steps) & straight);
    return found & occupied;
}

// The cheapest of one side's attackers: its square, or -1.
int cheapest(const bitboard* b, bitboard attackers, int own) {
    constexpr int order[6] = {white_pawn, white_knight, white_bishop_light, white_bishop_dark, white_rook, white_queen};
    int best = -1, best_worth = king_worth + 1;
    for (const int code : order) {
        const bitboard found = attackers & b[own + code];
        if (found && worth_of_code[code] < best_worth) {
            best = std::countr_zero(found);
            best_worth = worth_of_code[code];
        }
    }
    if (best < 0 && (attackers & b[own + white_king])) best = std::countr_zero(attackers & b[own + white_king]);
    return best;
}

}  // namespace

template <Color Us>
int exchange_value(const position_record& p, uint32_t move) {
    const int from = move_from(move), to = move_to(move);
    const int special = move_special_of(move);
    if (special == special_castling) return 0;
    const bitboard* b = p.bitboard;
    bitboard occupied = p.occupied & ~(bitboard{1} << from);
    int gain[34];
    gain[0] = worth_of_code[p.board[to] & 7];
    if (special == special_en_passant) {
        gain[0] = 100;
        occupied &= ~(bitboard{1} << (Us == White ? to - 8 : to + 8));
    }
    int on_square = worth_of_code[p.board[from] & 7];
    bitboard attackers = attackers_of(b, to, occupied);
    int taker = colour_traits<Us>::enemy;  // the colour index of the side to take next
    int d = 0;
    while (d < 32) {
        const int q = cheapest(b, attackers & b[taker], taker);
        if (q < 0) break;
        // A king may not take a man the other side still defends.
        if ((p.board[q] & 7) == white_king && (attackers & b[taker ^ 8])) break;
        ++d;
        gain[d] = on_square - gain[d - 1];
        on_square = worth_of_code[p.board[q] & 7];
        occupied &= ~(bitboard{1} << q);
        attackers = attackers_of(b, to, occupied);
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
