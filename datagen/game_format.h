// The compact training data: whole games, each a start position and the moves played with the scores of the
// positions kept for training; the checks that find a torn or damaged record, and the board replay.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velkoro {

// A file is an 8-byte header ("VKGD", version 1 as uint32) and game records back to back, little-endian. A
// record:
//   4 bytes  FNV-1a 32 of the record's bytes after this field
//   2        the number of move entries M
//   1        the game's result from White's side: 0 loss, 1 draw, 2 win
//   1        the side to move at the start: 0 White, 1 Black
//   8        the occupied squares of the start (bit n = square n, a1 = 0)
//   (n+1)/2  the piece codes of the n occupied squares from a1 up, two to a byte, the first in the low half (colour
//            in bit 3, kind in bits 0-2: 1 pawn, 2 knight, 3 king, 4 and 5 bishop by square colour, 6 rook, 7 queen)
//   M times  a move (2 bytes), then, when its bit 14 is set, the score (int16, centipawns from White's side) of
//            the position it is played from, which is then one of the game's training positions
// A move: destination in bits 0-5, origin in bits 6-11, the promoted kind in bits 12-13 (knight, bishop, rook,
// queen; zero unless a pawn reaches its last rank), bit 14 the score flag, bit 15 zero. Castling is the king
// taking its own rook (to the g- or c-file, the rook beside it on the inside); en passant is a pawn's diagonal
// step onto an empty square. The stop entry (a1a1 with the score flag) is no move: only as the last entry, a
// scored position after which the game's moves are unknown.
constexpr uint32_t game_file_magic = 0x44474B56;  // "VKGD" as bytes
constexpr uint32_t game_file_version = 1;
constexpr size_t game_file_header_size = 8;
constexpr size_t game_record_fixed_size = 16;  // up to the piece codes
constexpr uint16_t game_move_scored = 1 << 14;
constexpr uint16_t game_stop = game_move_scored;
constexpr int game_moves_max = 65535;

constexpr uint16_t game_move(int from, int to, int promoted_kind = 0) {
    return static_cast<uint16_t>((promoted_kind << 12) | (from << 6) | to);
}
constexpr int game_move_from(uint16_t move) { return (move >> 6) & 63; }
constexpr int game_move_to(uint16_t move) { return move & 63; }
constexpr bool game_move_is_stop(uint16_t move) { return game_move_from(move) == game_move_to(move); }

struct game_ply {
    uint16_t move;  // with game_move_scored when the position before it is kept
    int16_t score;  // read only when scored
};

// A game as datagen plays it and the format holds it: the start, then each move from the position before it.
struct game_record {
    uint8_t board[64]{};  // piece codes by square
    uint8_t side_to_move = 0;
    uint8_t result = 1;
    std::vector<game_ply> plies;
    int scored() const;
};

void game_file_header(std::vector<uint8_t>& out);
bool game_file_header_valid(const uint8_t* data, size_t size);

// Appends the record; false (and nothing appended) for a game the format cannot hold: more than 32 men or
// game_moves_max moves, or a move that game_move_valid refuses.
bool game_encode(const game_record& game, std::vector<uint8_t>& out);

// The length of the whole, valid record at the start of data[0, size); 0 when it is torn short, its checksum
// does not match, or it is damaged otherwise (a field out of range, a move that is no move on its board). Any
// bytes are safe to pass.
size_t game_record_length(const uint8_t* data, size_t size);
// Decodes a record that game_record_length accepted.
void game_decode(const uint8_t* record, game_record& game);
// The training positions of a record that game_record_length accepted.
int game_scored_positions(const uint8_t* record);

// A move the replay accepts: the origin holds a man of the side to move, the destination none of its own
// unless the king takes its rook, and the promoted kind is zero unless a pawn reaches its last rank.
bool game_move_valid(const uint8_t board[64], int side_to_move, uint16_t move);
// Plays a valid move (not the stop entry) on a board of piece codes.
void game_play(uint8_t board[64], uint16_t move);

// The 32-byte packing of a position's men (as the older record files hold them).
struct packed_men {
    uint64_t occupied;
    uint8_t pieces[16];
};
// false when there are more than 32 men.
bool game_pack(const uint8_t board[64], packed_men& out);
void game_unpack(const packed_men& men, uint8_t board[64]);

namespace game_detail {
inline uint32_t read_le(const uint8_t* at, int bytes) {
    uint32_t value = 0;
    for (int i = bytes; i-- > 0;) value = value << 8 | at[i];
    return value;
}
inline uint64_t read_le64(const uint8_t* at) { return read_le(at, 4) | uint64_t{read_le(at + 4, 4)} << 32; }
}  // namespace game_detail

// Calls visit(board, side_to_move, score, result) for each training position of a record that
// game_record_length accepted, in the game's order; the board is the replay's own, valid during the call.
template <class Visit>
void game_positions(const uint8_t* record, Visit&& visit) {
    using game_detail::read_le;
    const int moves = static_cast<int>(read_le(record + 4, 2));
    const int result = record[6];
    int side = record[7];
    packed_men men{game_detail::read_le64(record + 8), {}};
    const int count = std::popcount(men.occupied);
    const uint8_t* at = record + game_record_fixed_size;
    for (int i = 0; i < (count + 1) / 2; ++i) men.pieces[i] = at[i];
    at += (count + 1) / 2;
    uint8_t board[64];
    game_unpack(men, board);
    for (int i = 0; i < moves; ++i) {
        const auto move = static_cast<uint16_t>(read_le(at, 2));
        at += 2;
        if (move & game_move_scored) {
            visit(static_cast<const uint8_t*>(board), side, static_cast<int>(static_cast<int16_t>(read_le(at, 2))),
                  result);
            at += 2;
        }
        if (game_move_is_stop(move)) break;
        game_play(board, move);
        side ^= 1;
    }
}

}  // namespace velkoro
