// Static exchange test on bitboards: early exits against cheap attackers, then the swap loop with x-rays.
#include "movegen/see.h"

#include <bit>

#include "board/attacks.h"
#include "board/geometry.h"
#include "board/position.h"

namespace velkoro {

namespace {

// Capture values inside the swap loop; the kings differ by side so that a king capture of a defended piece fails.
constexpr int loop_pawn = 100, loop_minor = 325, loop_rook = 500, loop_queen = 975;
constexpr int their_king_value = 12345, our_king_value = 23456;
// Above this the last capture was made by their king, which may not take a defended piece.
constexpr int their_king_captured = 6174;

// The slider lines through one square with their inner occupancies frozen at the start of the test.
struct frozen_lines {
    int index[4];

    frozen_lines(const position_record& p, int to) {
        index[0] = static_cast<int>((p.occupied_left45 >> lineturn[0][to]) & 63);
        index[1] = static_cast<int>((p.occupied_straight45 >> lineturn[1][to]) & 63);
        index[2] = static_cast<int>((p.occupied >> lineturn[2][to]) & 63);
        index[3] = static_cast<int>((p.occupied_left90 >> lineturn[3][to]) & 63);
    }
    // Any square of a line shares that line's index, so the same four numbers serve the pieces lined up behind.
    bitboard along(int line, int square) const { return line_obscured[line][square][index[line]]; }
    bitboard diagonals(int square) const { return along(0, square) | along(1, square); }
    bitboard straights(int square) const { return along(2, square) | along(3, square); }
};

struct exchange_side {
    int pawn, knight, bishop_light, bishop_dark, rook, queen, king;
};
template <Color C>
constexpr exchange_side side_codes() {
    using T = colour_traits<C>;
    return {T::pawn, T::knight, T::bishop_light, T::bishop_dark, T::rook, T::queen, T::king};
}

// Takes the cheapest attacker of one side out of the set, adds the sliders behind it and returns its value;
// 0 when that side has no attacker. The king stays in the set. The piece taken leaves `free` at once: the line
// lookups run both ways on the frozen occupancy, so a slider behind it would otherwise find it again when that
// piece was itself uncovered and used within the same round.
template <Color C>
int take_cheapest(const bitboard* b, bitboard& attackers, bitboard& free, bitboard diagonal_sliders,
                  bitboard straight_sliders, int to, const frozen_lines& lines, int king_value) {
    constexpr exchange_side s = side_codes<C>();
    bitboard found;
    int worth;
    if ((found = attackers & b[s.pawn])) {
        worth = loop_pawn;
    } else if ((found = attackers & b[s.knight])) {
        worth = loop_minor;
    } else if ((found = attackers & (b[s.bishop_light] | b[s.bishop_dark]))) {
        worth = loop_minor;
    } else if ((found = attackers & b[s.rook])) {
        worth = loop_rook;
    } else if ((found = attackers & b[s.queen])) {
        worth = loop_queen;
    } else if (attackers & b[s.king]) {
        return king_value;
    } else {
        return 0;
    }
    const int q = std::countr_zero(found);
    attackers &= ~(bitboard{1} << q);
    free &= ~(bitboard{1} << q);
    if (worth >= loop_minor && !(found & b[s.knight])) {
        const int line = index_line[q][to];
        const bool diagonal = line <= 1;
        attackers |= lines.along(line, q) & free & (diagonal ? diagonal_sliders : straight_sliders);
    }
    return worth;
}

}  // namespace

template <Color Us>
bool see(const board_state& board, uint32_t move) {
    using T = colour_traits<Us>;
    constexpr Color Them = T::them;
    using E = colour_traits<Them>;
    const position_record& pos = board.position;
    const bitboard* b = pos.bitboard;
    const int from = move_from(move), to = move_to(move);
    const int their_king = Us == White ? pos.black_king_square : pos.white_king_square;
    const bitboard our_xray = Us == White ? board.current->white_xray : board.current->black_xray;
    const uint8_t* xray_list = Us == White ? board.xray_white_list : board.xray_black_list;
    // Pawns of a side attacking `to`: the squares a pawn of the other colour on `to` would attack.
    const bitboard their_pawn_sources = Us == White ? attack_pawn_black[to] : attack_pawn_white[to];
    const bitboard our_pawn_sources = Us == White ? attack_pawn_white[to] : attack_pawn_black[to];

    // Their pieces pinned against their king count only if `to` lies on the pin line, or we move the pinner.
    bitboard allowed = ~bitboard{0};
    for (bitboard pinned = our_xray & b[T::enemy]; pinned; pinned &= pinned - 1) {
        const int q = std::countr_zero(pinned);
        if (xray_list[q] != from && index_line[to][q] != index_line[q][their_king]) allowed &= ~(bitboard{1} << q);
    }

    const int d = value[pos.board[from]] - value[pos.board[to]];
    const bitboard their_pawns = their_pawn_sources & b[E::pawn] & allowed;
    if (d > 100 && their_pawns) return false;

    const bitboard knights = (b[T::knight] | (b[E::knight] & allowed)) & attack_knight[to];
    if (d > 325 && (knights & b[E::knight])) return false;

    const bitboard diagonal_sliders = b[T::bishop_light] | b[T::bishop_dark] | b[T::queen] |
                                      (allowed & (b[E::bishop_light] | b[E::bishop_dark] | b[E::queen]));
    const bitboard straight_sliders = b[T::rook] | b[T::queen] | (allowed & (b[E::rook] | b[E::queen]));
    const frozen_lines lines(pos, to);
    bitboard attackers = knights | (diagonal_sliders & lines.diagonals(to));
    if (d > 325 && (attackers & (b[E::bishop_light] | b[E::bishop_dark]))) return false;

    const bitboard ends = ~((bitboard{1} << from) | (bitboard{1} << to));
    attackers |= (straight_sliders & lines.straights(to)) | (attack_king[to] & (b[T::king] | b[E::king])) |
                 their_pawns | (our_pawn_sources & b[T::pawn]);
    attackers &= ends;
    bitboard free = ends;

    // The mover uncovers whatever stands behind it on its line.
    const int line = index_line[from][to];
    if (line != 37) attackers |= lines.along(line, from) & (line <= 1 ? diagonal_sliders : straight_sliders) & free;

    int balance = -d;
    for (;;) {
        free &= ~attackers;
        const int theirs =
            take_cheapest<Them>(b, attackers, free, diagonal_sliders, straight_sliders, to, lines, their_king_value);
        if (!theirs) return true;
        balance += theirs;
        if (balance < see_margin) return false;

        int ours = take_cheapest<Us>(b, attackers, free, diagonal_sliders, straight_sliders, to, lines, 0);
        if (!ours) {
            if (!(attackers & b[T::king])) return false;
            if (balance > their_king_captured) return true;
            ours = our_king_value;
        }
        balance -= ours;
        if (balance >= see_margin) return true;
    }
}

template bool see<White>(const board_state& b, uint32_t move);
template bool see<Black>(const board_state& b, uint32_t move);

}  // namespace velkoro
