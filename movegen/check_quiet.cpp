// Quiet checking moves: uncovering moves without an exchange test, direct checks after their safety tests.
#include "movegen/check_quiet.h"

#include <bit>

#include "board/geometry.h"
#include "board/position.h"
#include "board/setup.h"
#include "movegen/see.h"

namespace velkoro {

namespace {

constexpr bitboard bit(int square) { return bitboard{1} << square; }

inline move_entry* emit(move_entry* list, int from, int to) {
    *list = make_move(from, to);
    return list + 1;
}

inline move_entry* emit_each(move_entry* list, int from, bitboard destinations) {
    for (; destinations; destinations &= destinations - 1) list = emit(list, from, std::countr_zero(destinations));
    return list;
}

// Direct checks from the given destinations, each past the pawn (and knight) guard and the exchange test.
template <Color Us, bool knight_guard>
move_entry* safe_checks(const board_state& board, move_entry* list, int from, bitboard destinations,
                        bitboard their_pawns, bitboard their_knights) {
    for (; destinations; destinations &= destinations - 1) {
        const int to = std::countr_zero(destinations);
        const bitboard pawn_guards = Us == White ? attack_pawn_black[to] : attack_pawn_white[to];
        if (pawn_guards & their_pawns) continue;
        if (knight_guard && (attack_knight[to] & their_knights)) continue;
        const uint16_t move = make_move(from, to);
        if (see<Us>(board, move)) list = emit(list, from, to);
    }
    return list;
}

// Castlings whose rook checks from its target square, for Chess960, where the king and rook can start anywhere
// (the standard list leaves castling out). Along the rank the rook sees past the squares the king and rook left;
// up its file nothing changed. A check uncovered by the king or the rook leaving a line is not looked for.
template <Color Us>
move_entry* castling_checks(const board_state& board, move_entry* list, int their_king) {
    using T = colour_traits<Us>;
    const position_record& pos = board.position;
    const int castle = board.current->castle;
    const int king = Us == White ? pos.white_king_square : pos.black_king_square;
    const bitboard their_attack = Us == White ? board.current->black_attack : board.current->white_attack;
    for (int side : {castling_short, castling_long}) {
        const int index = castling_index(Us, side);
        if (!(castle & (1 << index)) || (pos.occupied & pos.castling_empty[index]) ||
            (their_attack & pos.castling_safe[index]))
            continue;
        const int king_to = T::relative_square(side == castling_short ? 6 : 2);
        const int rook_to = king_to + (side == castling_short ? -1 : 1);
        const bitboard after =
            (pos.occupied & ~bit(king) & ~bit(pos.castling_rook[index])) | bit(king_to) | bit(rook_to);
        const bitboard rank_reach =
            line_obscured[direction_rank][rook_to][(after >> lineturn[direction_rank][rook_to]) & 63];
        const bitboard file_reach =
            line_obscured[direction_file][rook_to][(pos.occupied_left90 >> lineturn[direction_file][rook_to]) & 63];
        if ((rank_reach | file_reach) & bit(their_king)) *list++ = make_move(king, king_to, special_castling);
    }
    return list;
}

}  // namespace

template <Color Us>
move_entry* check_quiet(const board_state& board, move_entry* list, bitboard targets) {
    using T = colour_traits<Us>;
    using E = colour_traits<T::them>;
    constexpr int up = T::forward;
    const position_record& pos = board.position;
    const dynamic_record* const here = board.current;
    const bitboard* b = pos.bitboard;
    const bitboard ours = b[T::own];
    const bitboard theirs = b[T::enemy];
    const int k = Us == White ? pos.black_king_square : pos.white_king_square;
    const bitboard xray = Us == White ? here->white_xray : here->black_xray;
    const bitboard our_attack = Us == White ? here->white_attack : here->black_attack;
    const bitboard their_attack = Us == White ? here->black_attack : here->white_attack;
    const bitboard quiet = ~(ours | targets);
    // A piece of theirs that is pinned against their king does not count as a guard.
    const bitboard unpinned = ~xray;
    const bitboard last_rank = Us == White ? 0xff00000000000000ULL : 0xffULL;
    // Files toward which our pawns capture: the h-side step (+9 for White, -7 for Black) and the a-side one.
    constexpr int h_side = Us == White ? 9 : -7, a_side = Us == White ? 7 : -9;

    // Uncovering moves.
    for (bitboard movers = xray & ours; movers; movers &= movers - 1) {
        const int s = std::countr_zero(movers);
        switch (piece_kind(pos.board[s])) {
            case white_pawn: {
                // From the seventh rank every move would promote (and a pawn on the last rank has none).
                if (T::relative_rank(rank_of(s)) >= 6) break;
                const int step = s + up;
                if (file_of(s) != file_of(k) && pos.board[step] == 0) {
                    list = emit(list, s, step);
                    if (rank_of(s) == T::double_step_rank && pos.board[step + up] == 0) list = emit(list, s, step + up);
                }
                const bitboard prey = theirs & quiet;
                if (file_of(s) != 7 && (prey & bit(s + h_side))) list = emit(list, s, s + h_side);
                if (file_of(s) != 0 && (prey & bit(s + a_side))) list = emit(list, s, s + a_side);
                break;
            }
            case white_knight:
                list = emit_each(list, s, attack_knight[s] & quiet);
                break;
            case white_bishop_light:
            case white_bishop_dark:
                list = emit_each(list, s, attack_bishop(pos, s) & quiet);
                break;
            case white_rook:
                list = emit_each(list, s, attack_rook(pos, s) & quiet);
                break;
            case white_king: {
                const bool straight = file_of(s) == file_of(k) || rank_of(s) == rank_of(k);
                const bitboard off_line = straight ? not_perpendicular[k] : not_diagonal[k];
                list = emit_each(list, s, attack_king[s] & quiet & ~their_attack & off_line);
                break;
            }
            default:
                break;  // a queen in front of a slider uncovers nothing new
        }
    }

    // Pawn captures of non-targets that check directly.
    const bitboard pawns = b[T::pawn];
    const bitboard pawn_checks =
        (Us == White ? attack_pawn_white[k] : attack_pawn_black[k]) & quiet & theirs & ~last_rank;
    {
        const bitboard a_side_captures = (Us == White ? (pawns & ~file_a) << 7 : (pawns & ~file_a) >> 9) & pawn_checks;
        const bitboard h_side_captures = (Us == White ? (pawns & ~file_h) << 9 : (pawns & ~file_h) >> 7) & pawn_checks;
        for (bitboard t = a_side_captures; t; t &= t - 1) {
            const int to = std::countr_zero(t);
            list = emit(list, to - a_side, to);
        }
        for (bitboard t = h_side_captures; t; t &= t - 1) {
            const int to = std::countr_zero(t);
            list = emit(list, to - h_side, to);
        }
    }

    const bitboard their_pawns = b[E::pawn] & unpinned;
    const bitboard their_knights = b[E::knight] & unpinned;
    const bitboard king_diagonals = attack_bishop(pos, k), king_straights = attack_rook(pos, k);
    for (bitboard q = b[T::queen]; q; q &= q - 1) {
        const int s = std::countr_zero(q);
        list = safe_checks<Us, true>(board, list, s, attack_queen(pos, s) & (king_diagonals | king_straights) & quiet,
                                     their_pawns, their_knights);
    }
    for (bitboard r = b[T::rook]; r; r &= r - 1) {
        const int s = std::countr_zero(r);
        list = safe_checks<Us, true>(board, list, s, attack_rook(pos, s) & king_straights & quiet, their_pawns,
                                     their_knights);
    }
    for (bitboard bb = b[T::bishop_light] | b[T::bishop_dark]; bb; bb &= bb - 1) {
        const int s = std::countr_zero(bb);
        list = safe_checks<Us, false>(board, list, s, attack_bishop(pos, s) & king_diagonals & quiet, their_pawns, 0);
    }
    for (bitboard n = b[T::knight]; n; n &= n - 1) {
        const int s = std::countr_zero(n);
        list = safe_checks<Us, false>(board, list, s, attack_knight[s] & attack_knight[k] & quiet, their_pawns, 0);
    }

    // Pawn steps onto a square that attacks their king: the h-side square first, then the a-side one.
    const int rank_k = T::relative_rank(rank_of(k));
    if (rank_k >= 3) {
        for (int side = 0; side < 2; ++side) {
            if (side == 0 ? file_of(k) == 7 : file_of(k) == 0) continue;
            const int to = k - (side == 0 ? a_side : h_side);  // a pawn on `to` attacks k
            if (pos.board[to]) continue;
            int from = -1;
            if (pos.board[to - up] == T::pawn) {
                from = to - up;
            } else if (rank_k == 4 && pos.board[to - up] == 0 && pos.board[to - 2 * up] == T::pawn) {
                from = to - 2 * up;
            }
            if (from < 0) continue;
            const bool defended =
                (our_attack & bit(to)) ||
                (line_obscured[3][from][(pos.occupied_left90 >> lineturn[3][from]) & 63] & (b[T::rook] | b[T::queen]));
            const uint16_t move = make_move(from, to);
            if (defended && see<Us>(board, move)) list = emit(list, from, to);
        }
    }
    if (chess960) list = castling_checks<Us>(board, list, k);
    *list = 0;
    return list;
}

template move_entry* check_quiet<White>(const board_state& b, move_entry* list, bitboard targets);
template move_entry* check_quiet<Black>(const board_state& b, move_entry* list, bitboard targets);

}  // namespace velkoro
