// The compact game records: writing, the checks of a record read back, and the replay of its moves.
#include "datagen/game_format.h"

#include <algorithm>

#include "board/types.h"

namespace velkoro {

namespace {

using game_detail::read_le;

// Each byte is mixed in before the multiplication, which is meant to wrap at 32 bits. Any change
// to the result makes the records already written fail their checksum.
uint32_t fnv1a32(const uint8_t* data, size_t size) {
    uint32_t hash = 0x811c9dc5u;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x01000193u;
    return hash;
}

// Low byte first whatever the machine's own order: 0x1234 in two bytes gives 34, then 12.
void write_le(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool valid_code(int code) { return piece_kind(code) != 0 && code != black_occupancy; }

// Indexed by bits 12 and 13 of a move. The bishop entry only names the kind: placed() picks the
// code that fits the square.
constexpr int promoted_codes[4] = {white_knight, white_bishop_light, white_rook, white_queen};

// A bishop's code follows the colour of its square, as the board keeps it.
int placed(int code, int square) {
    if (piece_kind(code) == white_bishop_light || piece_kind(code) == white_bishop_dark)
        return (code & 8) | ((dark_squares >> square) & 1 ? white_bishop_dark : white_bishop_light);
    return code;
}

// The king takes its own rook on its back rank.
bool is_castling(const uint8_t board[64], int from, int to) {
    // Only the squares and pieces are looked at, not the castling right or the path. A black king
    // needs code 14 on the target, 1 << 3 | 6.
    const int colour = piece_colour(board[from]);
    return piece_kind(board[from]) == white_king && board[to] == (colour << 3 | white_rook) &&
           rank_of(from) == rank_of(to) && rank_of(from) == (colour == 0 ? 0 : 7);
}

}  // namespace

int game_record::scored() const {
    return static_cast<int>(
        std::count_if(plies.begin(), plies.end(), [](const game_ply& p) { return p.move & game_move_scored; }));
}

void game_file_header(std::vector<uint8_t>& out) {
    write_le(out, game_file_magic, 4);
    write_le(out, game_file_version, 4);
}

bool game_file_header_valid(const uint8_t* data, size_t size) {
    return size >= game_file_header_size && read_le(data, 4) == game_file_magic &&
           read_le(data + 4, 4) == game_file_version;
}

bool game_pack(const uint8_t board[64], packed_men& out) {
    bitboard occupied = 0;
    for (int square = 0; square < 64; ++square) occupied |= bitboard{piece_kind(board[square]) != 0} << square;
    if (std::popcount(occupied) > 32) return false;
    // The bitboard is saved before the loop empties it, and the codes start at zero because they
    // are ORed in. With three men the upper half of the second byte stays 0, as game_record_length
    // demands.
    out = {occupied, {}};
    for (int n = 0; occupied; ++n)
        out.pieces[n / 2] |= static_cast<uint8_t>(board[pop_lowest(occupied)] << (4 * (n % 2)));
    return true;
}

void game_unpack(const packed_men& men, uint8_t board[64]) {
    std::fill_n(board, 64, 0);
    int n = 0;
    // The bound on n keeps a bitboard of more than 32 squares from reading past the codes; the
    // surplus squares stay empty.
    for (bitboard squares = men.occupied; squares && n < 32; ++n)
        board[pop_lowest(squares)] = static_cast<uint8_t>((men.pieces[n / 2] >> (4 * (n % 2))) & 15);
}

// Tests what the replay needs, not the rules of chess: a rook may jump like a knight here.
bool game_move_valid(const uint8_t board[64], int side_to_move, uint16_t move) {
    if (move & 0x8000) return false;
    const int from = game_move_from(move), to = game_move_to(move), promoted = (move >> 12) & 3;
    const int piece = board[from];
    if (from == to || piece_kind(piece) == 0 || piece_colour(piece) != side_to_move) return false;
    const bool promotes = piece_kind(piece) == white_pawn && rank_of(to) == (side_to_move == 0 ? 7 : 0);
    // For a pawn reaching the last rank 0 is a choice too, the knight; elsewhere it means no
    // promotion and the others are refused.
    if (promoted && !promotes) return false;
    return piece_kind(board[to]) == 0 || piece_colour(board[to]) != side_to_move || is_castling(board, from, to);
}

void game_play(uint8_t board[64], uint16_t move) {
    const int from = game_move_from(move), to = game_move_to(move);
    const int piece = board[from];
    if (is_castling(board, from, to)) {
        const int rook = board[to];
        const int back = rank_of(from) * 8;
        const bool short_side = to > from;
        // Both squares are emptied before either piece lands, since in Chess960 they can overlap:
        // king f1 and rook g1 change places.
        board[from] = board[to] = 0;
        board[back + (short_side ? 6 : 2)] = static_cast<uint8_t>(piece);
        board[back + (short_side ? 5 : 3)] = static_cast<uint8_t>(rook);
        return;
    }
    int arriving = piece;
    if (piece_kind(piece) == white_pawn) {
        // A pawn changing file onto an empty square takes the pawn beside its origin: e5 to d6
        // clears d5.
        if (file_of(from) != file_of(to) && piece_kind(board[to]) == 0)
            board[make_square(file_of(to), rank_of(from))] = 0;  // taken en passant
        if (rank_of(to) == 0 || rank_of(to) == 7) arriving = placed((piece & 8) | promoted_codes[(move >> 12) & 3], to);
    }
    board[from] = 0;
    board[to] = static_cast<uint8_t>(arriving);
}

bool game_encode(const game_record& game, std::vector<uint8_t>& out) {
    packed_men men;
    if (!game_pack(game.board, men) || game.plies.size() > game_moves_max) return false;
    uint8_t board[64];
    std::copy_n(game.board, 64, board);
    int side = game.side_to_move & 1;
    // Remembered to cut off a half-written record on failure and to find the checksum's place at
    // the end.
    const size_t start = out.size();
    write_le(out, 0, 4);  // the checksum, once the rest is written
    write_le(out, game.plies.size(), 2);
    out.push_back(game.result);
    out.push_back(static_cast<uint8_t>(side));
    write_le(out, men.occupied, 8);
    out.insert(out.end(), men.pieces, men.pieces + (std::popcount(men.occupied) + 1) / 2);
    for (size_t i = 0; i < game.plies.size(); ++i) {
        const game_ply& ply = game.plies[i];
        const bool stop = game_move_is_stop(ply.move);
        // Each move is tested on the board as replayed so far, the way game_record_length will
        // test it; a stop must be exactly game_stop and the last entry.
        if (stop ? ply.move != game_stop || i + 1 != game.plies.size() : !game_move_valid(board, side, ply.move)) {
            out.resize(start);
            return false;
        }
        write_le(out, ply.move, 2);
        if (ply.move & game_move_scored) write_le(out, static_cast<uint16_t>(ply.score), 2);
        if (!stop) game_play(board, ply.move);
        side ^= 1;
    }
    const uint32_t sum = fnv1a32(out.data() + start + 4, out.size() - start - 4);
    for (int i = 0; i < 4; ++i) out[start + i] = static_cast<uint8_t>(sum >> (8 * i));
    return true;
}

// Walks the record as a replay and returns 0 for one cut short and one damaged alike;
// game_scored_positions and game_decode take an accepted record and check no bounds themselves.
size_t game_record_length(const uint8_t* data, size_t size) {
    if (!data || size < game_record_fixed_size) return 0;
    const int moves = static_cast<int>(read_le(data + 4, 2));
    const int result = data[6], side_at_start = data[7];
    packed_men men{game_detail::read_le64(data + 8), {}};
    const int count = std::popcount(men.occupied);
    if (result > 2 || side_at_start > 1 || count > 32) return 0;
    size_t at = game_record_fixed_size + (count + 1) / 2;
    if (at > size) return 0;
    std::copy_n(data + game_record_fixed_size, (count + 1) / 2, men.pieces);
    for (int n = 0; n < count; ++n)
        if (!valid_code((men.pieces[n / 2] >> (4 * (n % 2))) & 15)) return 0;
    // With an odd count the last byte's upper half is unused and must be 0, so a set of men has
    // one encoding.
    if (count % 2 && men.pieces[count / 2] >> 4) return 0;
    uint8_t board[64];
    game_unpack(men, board);
    int side = side_at_start;
    for (int i = 0; i < moves; ++i) {
        // Two bounds tests: the move has to be there before its flag can say whether a score
        // follows.
        if (at + 2 > size) return 0;
        const auto move = static_cast<uint16_t>(read_le(data + at, 2));
        at += (move & game_move_scored) ? 4 : 2;
        if (at > size) return 0;
        if (game_move_is_stop(move)) {
            if (move != game_stop || i + 1 != moves) return 0;
            break;
        }
        if (!game_move_valid(board, side, move)) return 0;
        game_play(board, move);
        side ^= 1;
    }
    // The length is known only once the moves are walked, so the checksum comes last.
    return fnv1a32(data + 4, at - 4) == read_le(data, 4) ? at : 0;
}

int game_scored_positions(const uint8_t* record) {
    const int moves = static_cast<int>(read_le(record + 4, 2));
    const uint8_t* at = record + game_record_fixed_size + (std::popcount(game_detail::read_le64(record + 8)) + 1) / 2;
    int scored = 0;
    for (int i = 0; i < moves; ++i) {
        // Steps from move to move by the scored flag alone, without a board.
        const bool with_score = read_le(at, 2) & game_move_scored;
        scored += with_score;
        at += with_score ? 4 : 2;
    }
    return scored;
}

void game_decode(const uint8_t* record, game_record& game) {
    const int moves = static_cast<int>(read_le(record + 4, 2));
    game.result = record[6];
    game.side_to_move = record[7];
    packed_men men{game_detail::read_le64(record + 8), {}};
    const int count = std::popcount(men.occupied);
    std::copy_n(record + game_record_fixed_size, (count + 1) / 2, men.pieces);
    game_unpack(men, game.board);
    game.plies.clear();
    const uint8_t* at = record + game_record_fixed_size + (count + 1) / 2;
    for (int i = 0; i < moves; ++i) {
        // The flag stays in ply.move, so game_encode writes the score back; an unflagged move gets
        // score 0.
        game_ply ply{static_cast<uint16_t>(read_le(at, 2)), 0};
        at += 2;
        if (ply.move & game_move_scored) {
            ply.score = static_cast<int16_t>(read_le(at, 2));
            at += 2;
        }
        game.plies.push_back(ply);
    }
}

}  // namespace velkoro
