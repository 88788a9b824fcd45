// Capture generation and the capture-ordering keys.
#include "board/geometry.h"
#include "board/position.h"
#include "movegen/bits.h"
#include "movegen/generators.h"

namespace velkoro {

using namespace movegen_bits;

// Generates captures and promotions as a list of words, each an ordering key ORed with the encoded
// move. The keys come from a table indexed by mover and by what stands on the destination;
// initialization_capture must fill it before capture_moves reads it. The generator appends en
// passant, then ordinary captures, then promotions, without sorting them, and closes the list with
// a zero.
uint32_t capture_value[16][16];

namespace {

// Ordering class and rough worth of each piece kind (index piece_kind): pawn, knight, king, two
// bishops, rook, queen.
constexpr int class_of_kind[8] = {-1, 0, 1, 5, 2, 2, 3, 4};
// The king's 0 is a placeholder that capture_key does not compare; knight and bishops are equal,
// so exchanging one for the other counts as even.
constexpr int worth_of_kind[8] = {0, 1, 3, 0, 3, 3, 5, 9};
// Keys of a move to an empty square, by mover kind; all but the king's set the list flag.
constexpr uint32_t quiet_key_of_kind[8] = {0,          0x06008000, 0x05008000, 0x07000000,
                                           0x04008000, 0x04008000, 0x03008000, 0x02008000};

// A victim class step is 8 and the attacker's class is at most 5, so the victim decides first and
// the cheaper attacker breaks ties. In the top byte, pawn takes queen gives 0xb0 + 32 - 0 = 0xd0,
// king takes queen 0xcb and pawn takes rook 0xc8.
uint32_t capture_key(int attacker_kind, int victim_kind) {
    uint32_t key = static_cast<uint32_t>(0xb0 + 8 * class_of_kind[victim_kind] - class_of_kind[attacker_kind]) << 24;
    // Captures that win material or trade evenly need no exchange test.
    if (attacker_kind != piece_kind(white_king)) {
        if (worth_of_kind[victim_kind] > worth_of_kind[attacker_kind]) key |= 0x200000;
        if (worth_of_kind[victim_kind] == worth_of_kind[attacker_kind]) key |= 0x100000;
    }
    return key;
}

// The queen push, 0xd8, ranks above every plain capture, which ends at 0xd0. The knight push,
// 0xc2, falls between captures of bishops (at most 0xc0) and of rooks (at least 0xc3).
constexpr uint32_t queen_promotion_key = 0xd8000000;
constexpr uint32_t knight_promotion_key = 0xc2000000;
// Added to a capture key: pawn takes queen becomes 0xd0 + 0x28 = 0xf8 in the top byte, the largest
// sum, so the key cannot overflow.
constexpr uint32_t queen_promotion_bonus = 0x28000000;
constexpr uint32_t knight_promotion_bonus = 0x1a000000;

}  // namespace

void initialization_capture() {
    static constexpr int kinds[] = {white_pawn,        white_knight, white_king, white_bishop_light,
                                    white_bishop_dark, white_rook,   white_queen};
    for (int attacker : kinds) {
        for (int victim : kinds) {
            // Entries with a king as victim stay zero, as do pairs of one colour.
            if (victim == white_king) continue;
            uint32_t key = capture_key(attacker, victim);
            capture_value[attacker][victim + black_occupancy] = key;
            capture_value[attacker + black_occupancy][victim] = key;
        }
        capture_value[attacker][empty_square] = quiet_key_of_kind[attacker];
        capture_value[attacker + black_occupancy][empty_square] = quiet_key_of_kind[attacker];
    }
}

// Moves are not tested for leaving the own king in check, and the caller must provide enough room
// in the list.
template <Color Us>
move_entry* capture_moves(const board_state& b, move_entry* list, bitboard targets) {
    using T = colour_traits<Us>;
    using P = pawn_steps<Us>;
    constexpr int their_king = colour_traits<T::them>::king;
    const position_record& pos = b.position;
    const dynamic_record* const here = b.current;
    const bitboard pawns = pos.bitboard[T::pawn];
    const uint32_t* pawn_keys = capture_value[T::pawn];

    // Square 0 is a1, never an en passant square, so zero can mean none. For White with e = 44
    // (e6), the takers stand on 37 (f5) and 35 (d5); the file tests stop wrapping round the board
    // edge.
    if (int e = here->en_passant) {
        // The pawn that takes toward the a-file stands one file to the h-side of the square, and vice versa.
        const uint32_t key = capture_value[T::pawn][colour_traits<T::them>::pawn];
        if (file_of(e) != 7 && pos.board[e - P::a_side] == T::pawn)
            *list++ = key | make_move(e - P::a_side, e, special_en_passant);
        if (file_of(e) != 0 && pos.board[e - P::h_side] == T::pawn)
            *list++ = key | make_move(e - P::h_side, e, special_en_passant);
    }

    const bitboard attacked = Us == White ? here->white_attack : here->black_attack;
    // If no target is attacked, all piece loops are skipped. En passant and promotions stay
    // outside, since their destination may be empty.
    if (targets & attacked) {
        // Dropping the a-file before the shift prevents wrapping to the h-file; last-rank captures
        // are left to the promotion loop.
        bitboard destinations = shift<P::a_side>(pawns & ~file_a) & targets & ~P::last_rank;
        while (destinations) {
            int to = pop_lowest(destinations);
            *list++ = pawn_keys[pos.board[to]] | make_move(to - P::a_side, to);
        }
        destinations = shift<P::h_side>(pawns & ~file_h) & targets & ~P::last_rank;
        while (destinations) {
            int to = pop_lowest(destinations);
            *list++ = pawn_keys[pos.board[to]] | make_move(to - P::h_side, to);
        }
        list = piece_moves(pos, list, pos.bitboard[T::knight], targets, capture_value[T::knight],
                           [](int from) { return attack_knight[from]; });
        // Both bishop kinds share one row because their class, worth and quiet key are equal.
        list = piece_moves(pos, list, pos.bitboard[T::bishop_light] | pos.bitboard[T::bishop_dark], targets,
                           capture_value[T::bishop_light], [&pos](int from) { return attack_bishop(pos, from); });
        list = piece_moves(pos, list, pos.bitboard[T::rook], targets, capture_value[T::rook],
                           [&pos](int from) { return attack_rook(pos, from); });
        list = piece_moves(pos, list, pos.bitboard[T::queen], targets, capture_value[T::queen],
                           [&pos](int from) { return attack_queen(pos, from); });
        list = piece_moves(pos, list, pos.bitboard[T::king], targets, capture_value[T::king],
                           [](int from) { return attack_king[from]; });
    }

    const bitboard their_king_bit = pos.bitboard[their_king];
    bitboard promoting = pawns & P::seventh;
    while (promoting) {
        int from = pop_lowest(promoting);
        int ahead = from + P::push;
        if (pos.board[ahead] == empty_square) {
            *list++ = queen_promotion_key | make_move(from, ahead, special_promote_queen);
            // A knight promotion is listed only when it checks the enemy king directly.
            if (attack_knight[ahead] & their_king_bit)
                *list++ = knight_promotion_key | make_move(from, ahead, special_promote_knight);
        }
        auto capture_to = [&](int to) {
            uint32_t key = pawn_keys[pos.board[to]];
            *list++ = (key + queen_promotion_bonus) | make_move(from, to, special_promote_queen);
            if (attack_knight[to] & their_king_bit)
                *list++ = (key + knight_promotion_bonus) | make_move(from, to, special_promote_knight);
        };
        if (file_of(from) != 0 && (targets & bit(from + P::a_side))) capture_to(from + P::a_side);
        if (file_of(from) != 7 && (targets & bit(from + P::h_side))) capture_to(from + P::h_side);
    }
    *list = 0;
    // Points at the closing zero, so further moves can be appended over it.
    return list;
}

template move_entry* capture_moves<White>(const board_state&, move_entry*, bitboard);
template move_entry* capture_moves<Black>(const board_state&, move_entry*, bitboard);

}  // namespace velkoro
