// Make and unmake, written once for both colours.
#include "board/make.h"

#include "board/geometry.h"
#include "board/position.h"
#include "board/zobrist.h"
#include "eval/material_weights.h"
#include "eval/network_state.h"
#include "eval/psqt.h"

namespace velkoro {

namespace {

// The four boards hold one occupancy in four bit orders, so that the bits attack_bishop and
// attack_rook look up for a line lie together. They must change together, or a slider would see
// different boards on different lines.
inline void occupy(position_record& p, int s) {
    p.occupied |= square_fixed[s];
    p.occupied_left90 |= left90_fixed[s];
    p.occupied_left45 |= left45_fixed[s];
    p.occupied_straight45 |= straight45_fixed[s];
}

inline void vacate(position_record& p, int s) {
    p.occupied &= square_free[s];
    p.occupied_left90 &= left90_reset[s];
    p.occupied_left45 &= left45_reset[s];
    p.occupied_straight45 &= straight45_reset[s];
}

// Puts the castling king and rook from their squares onto their targets, on the board and in every occupancy;
// the same call with the squares exchanged takes them back. The pieces are lifted before they are put down
// because the targets may be each other's squares, or their own.
template <Color Us>
inline void relocate_castling(position_record& p, int king_from, int king_to, int rook_from, int rook_to) {
    using T = colour_traits<Us>;
    const bitboard king_bits = square_fixed[king_from] ^ square_fixed[king_to];
    const bitboard rook_bits = square_fixed[rook_from] ^ square_fixed[rook_to];
    // The men's squares before and after are two pairs of distinct squares, so their bits toggle as one set.
    const bitboard both = king_bits ^ rook_bits;
    // With king f1 and rook g1 changing places, king_bits and rook_bits are both {f1, g1} and
    // cancel here: the own set and the occupancy stay as they are, while the king and rook boards
    // below still change. A man that stays on its square toggles nothing.
    p.bitboard[T::own] ^= both;
    p.bitboard[T::king] ^= king_bits;
    p.bitboard[T::rook] ^= rook_bits;
    p.occupied ^= both;
    p.occupied_left90 ^=
        left90_fixed[king_from] ^ left90_fixed[king_to] ^ left90_fixed[rook_from] ^ left90_fixed[rook_to];
    p.occupied_left45 ^=
        left45_fixed[king_from] ^ left45_fixed[king_to] ^ left45_fixed[rook_from] ^ left45_fixed[rook_to];
    p.occupied_straight45 ^= straight45_fixed[king_from] ^ straight45_fixed[king_to] ^ straight45_fixed[rook_from] ^
                             straight45_fixed[rook_to];
    p.board[king_from] = p.board[rook_from] = empty_square;
    p.board[king_to] = T::king;
    p.board[rook_to] = T::rook;
    (Us == White ? p.white_king_square : p.black_king_square) = static_cast<uint8_t>(king_to);
}

// The pieces a move other than castling took off the board and put on, for the network's accumulator; read
// after the make.
template <Color Us>
network_delta move_delta(const position_record& p, uint16_t move, int piece, int taken) {
    using T = colour_traits<Us>;
    const int from = move_from(move), to = move_to(move);
    network_delta delta;
    delta.remove(piece, from);
    delta.add(p.board[to], to);  // the promoted piece after a promotion
    if (taken) delta.remove(taken, to);
    // The target of an en passant capture is empty, so taken is 0 and the pawn is removed here.
    // Flipping bit 3 steps one rank along the file, the right way for both colours: d6 (43) gives
    // d5 (35), d3 (19) gives d4 (27).
    if (move_special_of(move) == special_en_passant) delta.remove(colour_traits<T::them>::pawn, to ^ 8);
    return delta;
}

// The rest of a castling make once rights and en passant are done: it captures nothing and resets the count.
template <Color Us>
inline void make_castling(board_state& b, dynamic_record* next, int from, int to) {
    using T = colour_traits<Us>;
    int rook_from, rook_to;
    castling_rook<Us>(b.position, to, rook_from, rook_to);
    relocate_castling<Us>(b.position, from, to, rook_from, rook_to);
    b.position.white_to_move ^= 1;
    // do_move copied the parent's captured piece into this record, so it has to be cleared.
    next->captured = empty_square;
    next->reversible = 0;
    next->static_score += static_value[T::king][to] - static_value[T::king][from] + static_value[T::rook][rook_to] -
                          static_value[T::rook][rook_from];
    const uint64_t king_keys = ZOBRIST[T::king][from] ^ ZOBRIST[T::king][to];
    next->key ^= king_keys ^ ZOBRIST[T::rook][rook_from] ^ ZOBRIST[T::rook][rook_to] ^ zobrist_move_white;
    // The pawn key covers pawns, kings and castling rights, so the rook's move stays out of it.
    next->pawn_key ^= king_keys;
    ++b.stack_height;
    b.stack[b.stack_height] = next->key;
    if (network_active) {
        network_delta delta;
        delta.remove(T::king, from);
        delta.remove(T::rook, rook_from);
        delta.add(T::king, to);
        delta.add(T::rook, rook_to);
        network_follow(b, delta);
    }
}

}  // namespace

// Builds the next record from the current one and leaves the current one untouched, so that
// cancel_move gets keys, scores and rights back by stepping back. The caller must leave room for
// one more record and one more key. Attack maps, x-rays and check sets are not carried over;
// mobility or check_sets has to fill them for the new position.
template <Color Us>
void do_move(board_state& b, uint16_t move) {
    using T = colour_traits<Us>;
    constexpr Color Them = T::them;
    constexpr int their_pawn = colour_traits<Them>::pawn;
    const auto& promotion = Us == White ? promotion_white : promotion_black;
    const auto& en_passant_beside = Us == White ? en_passant_white : en_passant_black;

    position_record& pos = b.position;
    if constexpr (Us == White)
        ++b.move_white_number;
    else
        ++b.move_black_number;

    dynamic_record* const current = b.current;
    dynamic_record* const next = current + 1;
    next->key = current->key;
    next->pawn_key = current->pawn_key;
    next->material = current->material;
    next->static_score = current->static_score;
    next->castle = current->castle;
    next->reversible = static_cast<uint8_t>(current->reversible + 1);
    next->en_passant = current->en_passant;
    next->captured = current->captured;

    const int from = move_from(move), to = move_to(move);
    const int piece = pos.board[from];
    b.current = next;
    next->move = move;

    // Both squares count, since a right is lost when its rook moves and when it is taken. On the
    // standard squares, rook h1 taking h8 turns rights 15 into 10, and both keys take
    // zobrist_oo[5] for the two lost.
    const uint8_t rights = next->castle & pos.castling_keep[from] & pos.castling_keep[to];
    next->key ^= zobrist_oo[next->castle ^ rights];
    next->pawn_key ^= zobrist_oo[next->castle ^ rights];
    next->castle = rights;
    // The chance to take en passant lasts one move, so it is dropped before castling branches off.
    if (next->en_passant) {
        next->key ^= zobrist_ep[next->en_passant & 7];
        next->en_passant = 0;
    }
    // Castling leaves here because the king's target may hold its own rook, which the code below
    // would treat as a capture.
    if (move_special_of(move) == special_castling) [[unlikely]] {
        make_castling<Us>(b, next, from, to);
        return;
    }

    pos.board[from] = empty_square;
    pos.bitboard[T::own] &= square_free[from];
    pos.bitboard[piece] &= square_free[from];
    vacate(pos, from);
    next->static_score += static_value[piece][to] - static_value[piece][from];
    next->key ^= ZOBRIST[piece][from] ^ ZOBRIST[piece][to] ^ zobrist_move_white;
    if (piece == T::pawn || piece == T::king) next->pawn_key ^= ZOBRIST[piece][from] ^ ZOBRIST[piece][to];
    pos.white_to_move ^= 1;
    if (piece == T::king) (Us == White ? pos.white_king_square : pos.black_king_square) = to;

    // Read before the mover overwrites the square. After a capture the square is still occupied,
    // so only a move to an empty square calls occupy.
    const int taken = pos.board[to];
    next->captured = static_cast<uint8_t>(taken);
    if (taken) {
        next->material -= value_material_[taken];
        pos.bitboard[T::enemy] &= square_free[to];
        pos.bitboard[taken] &= square_free[to];
        next->static_score -= static_value[taken][to];
        next->key ^= ZOBRIST[taken][to];
        if (taken == their_pawn) next->pawn_key ^= ZOBRIST[taken][to];
        next->reversible = 0;
    } else {
        occupy(pos, to);
    }

    pos.board[to] = static_cast<uint8_t>(piece);
    pos.bitboard[T::own] |= square_fixed[to];
    pos.bitboard[piece] |= square_fixed[to];

    if (piece != T::pawn) {
        ++b.stack_height;
        b.stack[b.stack_height] = next->key;
        if (network_active) network_follow(b, move_delta<Us>(pos, move, piece, taken));
        return;
    }
    next->reversible = 0;
    // The record's captured stays 0 for this move; cancel_move knows it by the move's special
    // value.
    if (move_special_of(move) == special_en_passant) {
        const int victim = to ^ 8;  // the pawn that stepped past
        next->material -= value_material_[their_pawn];
        next->static_score -= static_value[their_pawn][victim];
        pos.bitboard[T::enemy] &= square_free[victim];
        pos.bitboard[their_pawn] &= square_free[victim];
        vacate(pos, victim);
        next->key ^= ZOBRIST[their_pawn][victim];
        next->pawn_key ^= ZOBRIST[their_pawn][victim];
        pos.board[victim] = empty_square;
    } else if (move_is_promotion(move)) {
        int promoted = promotion[move_special_of(move)];
        if (promoted == T::bishop_light && (dark_squares & square_fixed[to])) promoted = T::bishop_dark;
        // The pawn was already put on the target above, so this branch exchanges it for the
        // promoted piece in boards, score and keys. The own set and the occupancy already fit.
        pos.board[to] = static_cast<uint8_t>(promoted);
        // Tested before the new piece is placed, or each promotion would find itself. A queen made
        // after the old one was traded sets nothing; a second queen sets the flag, which later
        // records copy along with material.
        if (pos.bitboard[promoted]) next->material |= material_outside_table;
        next->material += value_material_[promoted] - value_material_[T::pawn];
        next->static_score += static_value[promoted][to] - static_value[T::pawn][to];
        pos.bitboard[T::pawn] &= square_free[to];
        pos.bitboard[promoted] |= square_fixed[to];
        next->key ^= ZOBRIST[T::pawn][to] ^ ZOBRIST[promoted][to];
        next->pawn_key ^= ZOBRIST[T::pawn][to];
    } else if (to - from == 2 * T::forward && (en_passant_beside[to & 7] & pos.bitboard[their_pawn])) {
        // Only a double step that an enemy pawn can answer en passant marks the square.
        next->en_passant = static_cast<uint8_t>((from + to) / 2);
        // After e2-e4 with a Black pawn on d4, en_passant is 20 (e3) and the e-file's key goes in.
        // Without a pawn beside it, the key equals that of the same position reached with no
        // double step.
        next->key ^= zobrist_ep[to & 7];
    }
    ++b.stack_height;
    b.stack[b.stack_height] = next->key;
    if (network_active) network_follow(b, move_delta<Us>(pos, move, piece, taken));
}

// Restores the position itself; the rest comes back with the older record. The move must be the
// last one made and not yet taken back. The node counters are not lowered.
template <Color Us>
void cancel_move(board_state& b, uint16_t move) {
    using T = colour_traits<Us>;
    constexpr int their_pawn = colour_traits<T::them>::pawn;
    position_record& pos = b.position;
    const int from = move_from(move), to = move_to(move);
    pos.white_to_move ^= 1;
    if (move_special_of(move) == special_castling) [[unlikely]] {
        int rook_from, rook_to;
        castling_rook<Us>(pos, to, rook_from, rook_to);
        relocate_castling<Us>(pos, to, from, rook_to, rook_from);
        --b.stack_height;
        --b.current;
        return;
    }
    int piece = pos.board[to];
    if (move_is_promotion(move)) {
        // Only the promoted piece's bit needs clearing here: from now on the mover is a pawn, and
        // clearing the pawn's bit on the target below changes nothing.
        pos.bitboard[piece] &= square_free[to];
        piece = T::pawn;
    }
    // Read before current steps back, because the captured piece is kept in the record the move
    // made, not in its parent.
    const int captured = b.current->captured;
    pos.board[from] = static_cast<uint8_t>(piece);
    pos.board[to] = static_cast<uint8_t>(captured);
    if (piece == T::king) (Us == White ? pos.white_king_square : pos.black_king_square) = from;

    pos.bitboard[T::own] |= square_fixed[from];
    pos.bitboard[piece] |= square_fixed[from];
    occupy(pos, from);
    pos.bitboard[T::own] &= square_free[to];
    pos.bitboard[piece] &= square_free[to];

    // After a capture the restored piece keeps the square occupied, so the occupancies need no
    // change there. En passant belongs to the other branch, since its captured is 0.
    if (captured) {
        pos.bitboard[T::enemy] |= square_fixed[to];
        pos.bitboard[captured] |= square_fixed[to];
    } else {
        vacate(pos, to);
        if (move_special_of(move) == special_en_passant) {
            const int victim = to ^ 8;
            pos.board[victim] = their_pawn;
            pos.bitboard[T::enemy] |= square_fixed[victim];
            pos.bitboard[their_pawn] |= square_fixed[victim];
            occupy(pos, victim);
        }
    }
    --b.stack_height;
    --b.current;
}

// These supply the bodies that the header's extern template lines promise to its includers.
template void do_move<White>(board_state&, uint16_t);
template void do_move<Black>(board_state&, uint16_t);
template void cancel_move<White>(board_state&, uint16_t);
template void cancel_move<Black>(board_state&, uint16_t);

}  // namespace velkoro
