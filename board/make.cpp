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

// The four occupancies hold the same men in different bit orders and must change together, because
// attack_rook and attack_bishop each read two of them.
inline void occupy(int s) {
    POSITION.occupied |= square_fixed[s];
    POSITION.occupied_left90 |= left90_fixed[s];
    POSITION.occupied_left45 |= left45_fixed[s];
    POSITION.occupied_straight45 |= straight45_fixed[s];
}

// Clears by mask rather than toggling, so a square that is already empty stays empty.
inline void vacate(int s) {
    POSITION.occupied &= square_free[s];
    POSITION.occupied_left90 &= left90_reset[s];
    POSITION.occupied_left45 &= left45_reset[s];
    POSITION.occupied_straight45 &= straight45_reset[s];
}

// Puts the castling king and rook from their squares onto their targets, on the board and in every occupancy;
// the same call with the squares exchanged takes them back. The pieces are lifted before they are put down
// because the targets may be each other's squares, or their own.
template <Color Us>
inline void relocate_castling(int king_from, int king_to, int rook_from, int rook_to) {
    using T = colour_traits<Us>;
    // A man that stays on its square gives an empty set here, so the toggles below leave it alone.
    const bitboard king_bits = square_fixed[king_from] ^ square_fixed[king_to];
    const bitboard rook_bits = square_fixed[rook_from] ^ square_fixed[rook_to];
    // The men's squares before and after are two pairs of distinct squares, so their bits toggle as one set.
    const bitboard both = king_bits ^ rook_bits;
    // With king f1 to g1 and rook g1 to f1 the two sets cancel, which is right: the side still
    // holds the same two squares, and only the king and rook bitboards change.
    POSITION.bitboard[T::own] ^= both;
    POSITION.bitboard[T::king] ^= king_bits;
    POSITION.bitboard[T::rook] ^= rook_bits;
    POSITION.occupied ^= both;
    POSITION.occupied_left90 ^=
        left90_fixed[king_from] ^ left90_fixed[king_to] ^ left90_fixed[rook_from] ^ left90_fixed[rook_to];
    POSITION.occupied_left45 ^=
        left45_fixed[king_from] ^ left45_fixed[king_to] ^ left45_fixed[rook_from] ^ left45_fixed[rook_to];
    POSITION.occupied_straight45 ^= straight45_fixed[king_from] ^ straight45_fixed[king_to] ^
                                    straight45_fixed[rook_from] ^ straight45_fixed[rook_to];
    // Both origins are emptied before either target is written; in the other order the f1 and g1
    // exchange would erase a man just put down.
    POSITION.board[king_from] = POSITION.board[rook_from] = empty_square;
    POSITION.board[king_to] = T::king;
    POSITION.board[rook_to] = T::rook;
    (Us == White ? POSITION.white_king_square : POSITION.black_king_square) = static_cast<uint8_t>(king_to);
}

// The rook's squares of a castling move by the king's destination (g- or c-file).
template <Color Us>
inline void castling_rook(int king_to, int& rook_from, int& rook_to) {
    const bool short_side = file_of(king_to) == 6;
    // The rook's origin comes from the position, not from a fixed corner. Its target is next to
    // the king's: g1 gives f1, c1 gives d1.
    rook_from = POSITION.castling_rook[castling_index(Us, short_side ? castling_short : castling_long)];
    rook_to = king_to + (short_side ? -1 : 1);
}

// The pieces a move other than castling took off the board and put on, for the network's accumulator; read
// after the make.
template <Color Us>
network_delta move_delta(uint16_t move, int piece, int taken) {
    using T = colour_traits<Us>;
    const int from = move_from(move), to = move_to(move);
    network_delta delta;
    // The piece is the man that left the origin, so for a promotion the pawn is removed here and
    // the new piece is added from the board.
    delta.remove(piece, from);
    delta.add(POSITION.board[to], to);  // the promoted piece after a promotion
    if (taken) delta.remove(taken, to);
    // An en passant capture finds its target square empty, so taken is zero and the pawn must be
    // removed separately.
    if (move_special_of(move) == special_en_passant) delta.remove(colour_traits<T::them>::pawn, to ^ 8);
    return delta;
}

// The rest of a castling make once rights and en passant are done: it captures nothing and resets the count.
template <Color Us>
inline void make_castling(dynamic_record* next, int from, int to) {
    using T = colour_traits<Us>;
    int rook_from, rook_to;
    castling_rook<Us>(to, rook_from, rook_to);
    relocate_castling<Us>(from, to, rook_from, rook_to);
    POSITION.white_to_move ^= 1;
    // do_move copied the previous move's capture into this record, so it has to be overwritten.
    next->captured = empty_square;
    next->reversible = 0;
    next->static_score += static_value[T::king][to] - static_value[T::king][from] + static_value[T::rook][rook_to] -
                          static_value[T::rook][rook_from];
    // If the king does not move, the two keys cancel. The pawn key takes the king's change but not
    // the rook's, since it covers pawns and kings only.
    const uint64_t king_keys = ZOBRIST[T::king][from] ^ ZOBRIST[T::king][to];
    next->key ^= king_keys ^ ZOBRIST[T::rook][rook_from] ^ ZOBRIST[T::rook][rook_to] ^ zobrist_move_white;
    next->pawn_key ^= king_keys;
    ++BOARD.stack_height;
    STACK[BOARD.stack_height] = next->key;
    if (network_active) {
        network_delta delta;
        delta.remove(T::king, from);
        delta.remove(T::rook, rook_from);
        delta.add(T::king, to);
        delta.add(T::rook, rook_to);
        network_follow(delta);
    }
}

}  // namespace

// Plays a move by filling the record after DYNAMIC with updated copies of keys, material and
// score, then changing the board in place. There must be a man of Us on the origin, and room for
// one more record and one more STACK entry. The move is not tested for leaving the king in check;
// checks_taken shows that once mobility() has run.
template <Color Us>
void do_move(uint16_t move) {
    using T = colour_traits<Us>;
    constexpr Color Them = T::them;
    constexpr int their_pawn = colour_traits<Them>::pawn;
    const auto& promotion = Us == White ? promotion_white : promotion_black;
    const auto& en_passant_beside = Us == White ? en_passant_white : en_passant_black;

    if constexpr (Us == White)
        ++BOARD.move_white_number;
    else
        ++BOARD.move_black_number;

    dynamic_record* const current = DYNAMIC;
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
    const int piece = POSITION.board[from];
    DYNAMIC = next;
    next->move = move;

    // Masks of both squares apply, so rights can be lost through the origin as well as through a
    // capture on the target.
    const uint8_t rights = next->castle & POSITION.castling_keep[from] & POSITION.castling_keep[to];
    // The XOR leaves just the rights that were lost: from 15 to 12 the index is 3. Both keys need
    // the old rights, so the field is updated after them.
    next->key ^= zobrist_oo[next->castle ^ rights];
    next->pawn_key ^= zobrist_oo[next->castle ^ rights];
    next->castle = rights;
    // An en passant square lasts for one reply, so the copied one is dropped together with its
    // file's key before this move may set its own.
    if (next->en_passant) {
        next->key ^= zobrist_ep[next->en_passant & 7];
        next->en_passant = 0;
    }
    // Castling leaves here, before the plain path, because the king's target may hold its own
    // rook, which that path would treat as a captured piece.
    if (move_special_of(move) == special_castling) [[unlikely]] {
        make_castling<Us>(next, from, to);
        return;
    }

    POSITION.board[from] = empty_square;
    POSITION.bitboard[T::own] &= square_free[from];
    POSITION.bitboard[piece] &= square_free[from];
    vacate(from);
    next->static_score += static_value[piece][to] - static_value[piece][from];
    next->key ^= ZOBRIST[piece][from] ^ ZOBRIST[piece][to] ^ zobrist_move_white;
    // The pawn key follows pawns and kings alone, so moves of other pieces leave it as it was
    // apart from lost castling rights.
    if (piece == T::pawn || piece == T::king) next->pawn_key ^= ZOBRIST[piece][from] ^ ZOBRIST[piece][to];
    POSITION.white_to_move ^= 1;
    if (piece == T::king) (Us == White ? POSITION.white_king_square : POSITION.black_king_square) = to;

    // Must be read before the mover is written to the target, which would hide what stood there.
    const int taken = POSITION.board[to];
    next->captured = static_cast<uint8_t>(taken);
    if (taken) {
        next->material -= value_material_[taken];
        POSITION.bitboard[T::enemy] &= square_free[to];
        POSITION.bitboard[taken] &= square_free[to];
        next->static_score -= static_value[taken][to];
        next->key ^= ZOBRIST[taken][to];
        if (taken == their_pawn) next->pawn_key ^= ZOBRIST[taken][to];
        next->reversible = 0;
    } else {
        // After a capture the target is already set in all four occupancies, so it is added only
        // when the square was empty.
        occupy(to);
    }

    POSITION.board[to] = static_cast<uint8_t>(piece);
    POSITION.bitboard[T::own] |= square_fixed[to];
    POSITION.bitboard[piece] |= square_fixed[to];

    // Other pieces have no special cases left. Without a capture they keep the reversible count
    // that was raised by one above.
    if (piece != T::pawn) {
        ++BOARD.stack_height;
        STACK[BOARD.stack_height] = next->key;
        if (network_active) network_follow(move_delta<Us>(move, piece, taken));
        return;
    }
    next->reversible = 0;
    if (move_special_of(move) == special_en_passant) {
        // Flipping bit 3 steps one rank towards the passed pawn for both colours: a target of e6
        // (44) gives e5 (36), and e3 (20) gives e4 (28).
        const int victim = to ^ 8;  // the pawn that stepped past
        next->material -= value_material_[their_pawn];
        next->static_score -= static_value[their_pawn][victim];
        POSITION.bitboard[T::enemy] &= square_free[victim];
        POSITION.bitboard[their_pawn] &= square_free[victim];
        vacate(victim);
        next->key ^= ZOBRIST[their_pawn][victim];
        next->pawn_key ^= ZOBRIST[their_pawn][victim];
        POSITION.board[victim] = empty_square;
    } else if (move_is_promotion(move)) {
        int promoted = promotion[move_special_of(move)];
        // The two bishop kinds have separate bitboards, so a new bishop on a dark square must
        // change to the dark kind.
        if (promoted == T::bishop_light && (dark_squares & square_fixed[to])) promoted = T::bishop_dark;
        POSITION.board[to] = static_cast<uint8_t>(promoted);
        // Tests for another piece of this kind, so it must come before the new one enters the
        // bitboard; afterwards the test would succeed every time.
        if (POSITION.bitboard[promoted]) next->material |= material_outside_table;
        next->material += value_material_[promoted] - value_material_[T::pawn];
        next->static_score += static_value[promoted][to] - static_value[T::pawn][to];
        // The general path has already carried the pawn to the target, so the score, bitboards and
        // key exchange it there for the new piece. The pawn key only loses the pawn.
        POSITION.bitboard[T::pawn] &= square_free[to];
        POSITION.bitboard[promoted] |= square_fixed[to];
        next->key ^= ZOBRIST[T::pawn][to] ^ ZOBRIST[promoted][to];
        next->pawn_key ^= ZOBRIST[T::pawn][to];
    } else if (to - from == 2 * T::forward && (en_passant_beside[to & 7] & POSITION.bitboard[their_pawn])) {
        // Only a double step that an enemy pawn can answer en passant marks the square.
        next->en_passant = static_cast<uint8_t>((from + to) / 2);
        // The marked square is the one stepped over: e2 (12) to e4 (28) gives 20, which is e3. It
        // shares the file of the target, so the next do_move removes the same key through
        // en_passant & 7.
        next->key ^= zobrist_ep[to & 7];
    }
    // Pushed last, when promotion, en passant capture or a marked square have all gone into the
    // key.
    ++BOARD.stack_height;
    STACK[BOARD.stack_height] = next->key;
    if (network_active) network_follow(move_delta<Us>(move, piece, taken));
}

// Takes back the latest do_move, so it needs the same move, the same colour and the board as that
// call left it. Men are put back from the move and the captured piece; keys, material, score,
// rights and en passant square return simply by stepping DYNAMIC back.
template <Color Us>
void cancel_move(uint16_t move) {
    using T = colour_traits<Us>;
    constexpr int their_pawn = colour_traits<T::them>::pawn;
    const int from = move_from(move), to = move_to(move);
    POSITION.white_to_move ^= 1;
    if (move_special_of(move) == special_castling) [[unlikely]] {
        int rook_from, rook_to;
        castling_rook<Us>(to, rook_from, rook_to);
        // The rook's squares are worked out as in the make, then origins and targets are
        // exchanged.
        relocate_castling<Us>(to, from, rook_to, rook_from);
        --BOARD.stack_height;
        --DYNAMIC;
        return;
    }
    int piece = POSITION.board[to];
    if (move_is_promotion(move)) {
        // The promoted piece leaves its own bitboard here. From then on the mover counts as a
        // pawn, and clearing the pawn's bit on the target further down changes nothing.
        POSITION.bitboard[piece] &= square_free[to];
        piece = T::pawn;
    }
    // Read while DYNAMIC still points at the record of this move.
    const int captured = DYNAMIC->captured;
    POSITION.board[from] = static_cast<uint8_t>(piece);
    POSITION.board[to] = static_cast<uint8_t>(captured);
    if (piece == T::king) (Us == White ? POSITION.white_king_square : POSITION.black_king_square) = from;

    POSITION.bitboard[T::own] |= square_fixed[from];
    POSITION.bitboard[piece] |= square_fixed[from];
    occupy(from);
    POSITION.bitboard[T::own] &= square_free[to];
    POSITION.bitboard[piece] &= square_free[to];

    // A captured piece goes back onto a square whose occupancy bits are still set, so only the
    // bitboards need it.
    if (captured) {
        POSITION.bitboard[T::enemy] |= square_fixed[to];
        POSITION.bitboard[captured] |= square_fixed[to];
    } else {
        vacate(to);
        // Tested in this branch because an en passant capture records no captured piece: its
        // target was empty, and the pawn goes back to the square beside it.
        if (move_special_of(move) == special_en_passant) {
            const int victim = to ^ 8;
            POSITION.board[victim] = their_pawn;
            POSITION.bitboard[T::enemy] |= square_fixed[victim];
            POSITION.bitboard[their_pawn] |= square_fixed[victim];
            occupy(victim);
        }
    }
    --BOARD.stack_height;
    --DYNAMIC;
}

// The template bodies are in this source file, so both colours are instantiated here for other
// sources to link against.
template void do_move<White>(uint16_t);
template void do_move<Black>(uint16_t);
template void cancel_move<White>(uint16_t);
template void cancel_move<Black>(uint16_t);

}  // namespace velkoro
