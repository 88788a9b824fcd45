// Position set-up and its plausibility checks.
#include "board/setup.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/geometry.h"
#include "board/position.h"
#include "board/zobrist.h"
#include "eval/material_weights.h"
#include "eval/network_state.h"
#include "eval/psqt.h"

namespace velkoro {

void ERROR_pos(const char* message) {
    printf("error positional: %s\n", message);
    fflush(stdout);
}

namespace {

// Counts the material table covers per side: one queen, two rooks, one bishop of each kind, two knights.
bool outside_material_table(const position_record& p) {
    const auto count = [&p](int code) { return square_count(p.bitboard[code]); };
    for (int own : {0, 8})
        if (count(own + white_queen) > 1 || count(own + white_rook) > 2 || count(own + white_bishop_light) > 1 ||
            count(own + white_bishop_dark) > 1 || count(own + white_knight) > 2)
            return true;
    return false;
}

// Returns false when a king count is wrong.
bool run_count_checks(const position_record& p) {
    const auto count = [&p](int code) { return square_count(p.bitboard[code]); };
    struct check {
        bool failed;
        const char* message;
    };
    const bitboard pawns = p.bitboard[white_pawn] | p.bitboard[black_pawn];
    const check checks[] = {
        {count(white_king) != 1, "king white != 1"},
        {count(black_king) != 1, "king black != 1"},
        {count(white_queen) > 9, "queen white > 9"},
        {count(black_queen) > 9, "queen black > 9"},
        {count(white_rook) > 10, "rook white > 10"},
        {count(black_rook) > 10, "rook black > 10"},
        {count(white_bishop_light) > 9, "chiaro white > 9"},
        {count(black_bishop_light) > 9, "chiaro black > 9"},
        {count(white_bishop_dark) > 9, "dark white > 9"},
        {count(black_bishop_dark) > 9, "dark black > 9"},
        {count(white_bishop_light) + count(white_bishop_dark) > 10, "bishop white > 10"},
        {count(black_bishop_light) + count(black_bishop_dark) > 10, "bishop black > 10"},
        {count(white_knight) > 10, "knight white > 10"},
        {count(black_knight) > 10, "knight black > 10"},
        {count(white_pawn) > 8, "pawn white > 8"},
        {count(black_pawn) > 8, "pawn black > 8"},
        {count(white_occupancy) > 16, "piece white > 16"},
        {count(black_occupancy) > 16, "piece black > 16"},
        {(pawns & (pile_rank[0] | pile_rank[7])) != 0, "pawn rank one or eight"},
    };
    for (const check& c : checks)
        if (c.failed) ERROR_pos(c.message);
    return !checks[0].failed && !checks[1].failed;
}

// Squares from `from` to `to` along a rank, `from` excluded and `to` included; none when they are the same.
bitboard rank_path(int from, int to) {
    bitboard path = 0;
    for (int s = from; s != to;) {
        s += to > from ? 1 : -1;
        path |= square_fixed[s];
    }
    return path;
}

// The masks of one right with its king and rook on the given squares. The king ends on the g- or c-file and the
// rook beside it, on the f- or d-file; either may already stand there, so both paths leave out both men.
void castling_geometry(position_record& p, int index, int king, int rook) {
    const int rank = rank_of(king), side = index & 1;
    const int king_to = make_square(side == castling_short ? 6 : 2, rank);
    const int rook_to = make_square(side == castling_short ? 5 : 3, rank);
    p.castling_rook[index] = static_cast<uint8_t>(rook);
    p.castling_empty[index] =
        (rank_path(king, king_to) | rank_path(rook, rook_to)) & ~(square_fixed[king] | square_fixed[rook]);
    // The king's own square is safe because castling is only tried out of check.
    p.castling_safe[index] = rank_path(king, king_to);
    p.castling_keep[king] &= static_cast<uint8_t>(~(3 << (index & 2)));
    p.castling_keep[rook] &= static_cast<uint8_t>(~(1 << index));
}

// The rook a right names for a king on `king`, or -1 when there is none of our rooks there: the outermost rook
// between the corner and the king, or the rook on the named file if that file is on the right's side.
int castling_rook_square(const position_record& p, int index, int king, uint8_t file) {
    const int rank = rank_of(king), rook = (index & 2) ? black_rook : white_rook;
    const bool short_side = (index & 1) == castling_short;
    if (file == castling_outermost) {
        for (int f = short_side ? 7 : 0; f != file_of(king); f += short_side ? -1 : 1)
            if (p.board[make_square(f, rank)] == rook) return make_square(f, rank);
        return -1;
    }
    const bool beside = short_side ? file > file_of(king) : file < file_of(king);
    return file < 8 && beside && p.board[make_square(file, rank)] == rook ? make_square(file, rank) : -1;
}

// Castling needs the king and the rook on the squares the rights name; standard chess also needs them on their
// original squares. A right the board contradicts would let castling move a piece that is not there, so it is
// reported and dropped. The geometry of the rights that stay replaces the standard one in Chess960.
void check_castling(position_record& p, dynamic_record& record, const uint8_t* rook_files) {
    castling_geometry_standard(p);
    if (chess960) memset(p.castling_keep, 15, sizeof p.castling_keep);
    uint8_t contradicted = 0;
    for (int index = 0; index < 4; ++index) {
        if (!(record.castle & (1 << index))) continue;
        const int king = index & 2 ? p.black_king_square : p.white_king_square;
        const int back_rank = index & 2 ? 7 : 0;
        const int king_code = index & 2 ? black_king : white_king;
        const uint8_t file = rook_files ? rook_files[index] : castling_outermost;
        const int rook =
            p.board[king] == king_code && rank_of(king) == back_rank ? castling_rook_square(p, index, king, file) : -1;
        const bool standard = file_of(king) == 4 && rook >= 0 && (file_of(rook) == 0 || file_of(rook) == 7);
        if (rook < 0 || (!chess960 && !standard)) {
            contradicted |= static_cast<uint8_t>(1 << index);
            continue;
        }
        if (chess960) castling_geometry(p, index, king, rook);
    }
    if (contradicted) {
        ERROR_pos("castle illegale");
        record.castle &= static_cast<uint8_t>(~contradicted);
    }
}

// The lowest king of a colour; a1 when there is none, so that no table is read out of range.
uint8_t king_square(const position_record& p, int code) {
    bitboard kings = p.bitboard[code];
    return static_cast<uint8_t>(kings ? std::countr_zero(kings) : 0);
}

}  // namespace

bool chess960 = false;

void castling_geometry_standard(position_record& p) {
    memset(p.castling_keep, 15, sizeof p.castling_keep);
    for (int index = 0; index < 4; ++index) {
        const int rank = index & 2 ? 56 : 0;
        castling_geometry(p, index, rank + 4, rank + ((index & 1) == castling_short ? 7 : 0));
    }
}

void bitboard_initialization(board_state& b, const uint8_t* rook_files) {
    position_record& p = b.position;
    b.border_legitimate = 0;
    dynamic_record& record = *b.current;
    for (bitboard& set : p.bitboard) set = 0;

    packed_score static_score = 0;
    uint64_t key = 0, pawn_key = 0;
    record.material = 0;
    for (int s = 0; s < 64; ++s) {
        int piece = p.board[s];
        if (piece == empty_square) continue;
        static_score += static_value[piece][s];
        key ^= ZOBRIST[piece][s];
        if (piece == white_pawn || piece == black_pawn) pawn_key ^= ZOBRIST[piece][s];
        record.material += value_material_[piece];
        p.bitboard[piece] |= square_fixed[s];
    }
    for (int code = 1; code < 8; ++code) {
        p.bitboard[white_occupancy] |= p.bitboard[code];
        p.bitboard[black_occupancy] |= p.bitboard[code + 8];
    }
    p.occupied = p.bitboard[white_occupancy] | p.bitboard[black_occupancy];
    p.occupied_left90 = p.occupied_left45 = p.occupied_straight45 = 0;
    if (outside_material_table(p)) record.material |= material_outside_table;

    const bool kings_ok = run_count_checks(p);

    for (bitboard men = p.occupied; men; men &= men - 1) {
        int s = std::countr_zero(men);
        p.occupied_left90 |= square_fixed[left90[s]];
        p.occupied_left45 |= square_fixed[left45[s]];
        p.occupied_straight45 |= square_fixed[straight45[s]];
    }
    p.white_king_square = king_square(p, white_king);
    p.black_king_square = king_square(p, black_king);

    check_castling(p, record, rook_files);

    key ^= zobrist_oo[record.castle];
    if (record.en_passant) key ^= zobrist_ep[record.en_passant & 7];
    record.pawn_key = pawn_key ^ zobrist_oo[record.castle] ^ pawn_key_constant ^
                      ZOBRIST[white_king][p.white_king_square] ^ ZOBRIST[black_king][p.black_king_square];
    if (p.white_to_move) key ^= zobrist_move_white;
    record.key = key;
    record.static_score = static_score;

    if (network_active) network_refresh(b);
    mobility(b);

    bool side_not_to_move_safe = true;
    // A missing king has no square to attack.
    if (p.white_to_move && p.bitboard[black_king] && (record.white_attack & square_fixed[p.black_king_square])) {
        ERROR_pos("white capture re");
        side_not_to_move_safe = false;
    }
    if (!p.white_to_move && p.bitboard[white_king] && (record.black_attack & square_fixed[p.white_king_square])) {
        ERROR_pos("black catture re");
        side_not_to_move_safe = false;
    }
    // A search needs one king per side and no king en prise to the side to move.
    b.border_legitimate = kings_ok && side_not_to_move_safe ? 1 : 0;
}

}  // namespace velkoro
