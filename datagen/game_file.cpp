// Reading game files by chunks, and the conversions between them and the 32-byte record files.
#include "datagen/game_file.h"

#include <algorithm>
#include <cstring>

#include "board/types.h"

namespace velkoro {

namespace {

// A record at its longest: 32 men packed two to a byte take 16 bytes, and a scored move takes
// four, two of them for the score. next() gives up once this much is buffered and still refused.
constexpr size_t record_size_max = game_record_fixed_size + 16 + size_t{game_moves_max} * 4;
constexpr size_t chunk_size = size_t{4} << 20;

bool same_board(const uint8_t* a, const uint8_t* b) { return std::equal(a, a + 64, b); }

// A move that turns board `from` into board `to`: at most four squares change, the origin and the destination
// among them; the replay decides.
bool move_between(const uint8_t from[64], int side, const uint8_t to[64], uint16_t& move) {
    int changed[4], count = 0;
    for (int square = 0; square < 64; ++square)
        if (from[square] != to[square]) {
            // Castling changes the most squares: king e1 and rook h1 going to g1 and f1 make four,
            // en passant three, a plain move two. A fifth cannot come from one move.
            if (count == 4) return false;
            changed[count++] = square;
        }
    // The difference does not say which square is the origin, so each pair is tried both ways
    // round.
    for (int a = 0; a < count; ++a)
        for (int b = 0; b < count; ++b) {
            if (a == b) continue;
            // Kind 0 also stands for a move that does not promote; a pawn reaching the last rank
            // goes through knight, bishop, rook and queen until the replay matches.
            for (int kind = 0; kind < 4; ++kind) {
                const uint16_t candidate = game_move(changed[a], changed[b], kind);
                if (!game_move_valid(from, side, candidate)) break;  // a kind is refused only off the last rank
                uint8_t after[64];
                std::copy_n(from, 64, after);
                game_play(after, candidate);
                if (same_board(after, to)) {
                    move = candidate;
                    return true;
                }
            }
        }
    return false;
}

}  // namespace

game_file_reader::~game_file_reader() {
    if (file_) fclose(file_);
}

bool game_file_reader::open(const std::string& path, std::string& error) {
    file_ = fopen(path.c_str(), "rb");
    if (!file_) {
        error = "cannot open " + path;
        return false;
    }
    if (fseek(file_, 0, SEEK_END) == 0) {
        const long size = ftell(file_);
        size_ = size > 0 ? static_cast<uint64_t>(size) : 0;
    }
    rewind(file_);
    buffer_.resize(chunk_size);
    fill();
    if (!game_file_header_valid(buffer_.data() + begin_, end_ - begin_)) {
        error = path + " is not a game file (no " + std::to_string(game_file_header_size) + "-byte header)";
        return false;
    }
    begin_ += game_file_header_size;
    offset_ = game_file_header_size;
    return true;
}

// Moves what is left to the front and reads on; false when nothing more came.
bool game_file_reader::fill() {
    if (at_eof_ || !file_) return false;
    // The unread bytes are begin_ to end_; moving them makes room behind them and invalidates the
    // pointer next() returned last.
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    const size_t got = fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
    end_ += got;
    // A short read means the end or an error, and ferror tells which. A file ending exactly at the
    // buffer's end is noticed one call later, when fread brings nothing.
    if (end_ < buffer_.size()) {
        at_eof_ = true;
        failed_ = ferror(file_) != 0;
    }
    return got > 0;
}

const uint8_t* game_file_reader::next(size_t& length) {
    for (;;) {
        // Length 0 does not tell an unfinished record from a damaged one, hence the retry with
        // more bytes.
        length = game_record_length(buffer_.data() + begin_, end_ - begin_);
        if (length) break;
        // Too short for any record: more of the file may complete it; otherwise the file ends here.
        if (end_ - begin_ >= record_size_max || !fill()) return nullptr;
    }
    const uint8_t* record = buffer_.data() + begin_;
    begin_ += length;
    offset_ += length;
    return record;
}

bool record_converter::add(const training_position& record) {
    packed_men men{record.occupied, {}};
    std::copy_n(record.pieces, 16, men.pieces);
    const int count = std::popcount(record.occupied);
    if (count > 32 || record.side_to_move > 1 || record.result > 2) return false;
    for (int n = 0; n < count; ++n) {
        const int code = (men.pieces[n / 2] >> (4 * (n % 2))) & 15;
        if (piece_kind(code) == 0 || code == black_occupancy) return false;
    }
    uint8_t board[64];
    game_unpack(men, board);
    uint16_t move = 0;
    // The count leaves room for this move and for the game_stop that finish() adds, within
    // game_moves_max.
    if (open_ && record.result == game_.result && record.side_to_move != side_ &&
        game_.plies.size() + 1 < game_moves_max && move_between(board_, side_, board, move)) {
        // score_ belongs to the position before the move, so a record's score is written only when
        // the next record or finish() arrives.
        game_.plies.push_back({static_cast<uint16_t>(move | game_move_scored), score_});
    } else {
        finish();
        std::copy_n(board, 64, game_.board);
        game_.side_to_move = record.side_to_move;
        game_.result = record.result;
        game_.plies.clear();
        open_ = true;
    }
    std::copy_n(board, 64, board_);
    side_ = record.side_to_move;
    score_ = record.score;
    return true;
}

void record_converter::finish() {
    if (!open_) return;
    // The last position has no move to carry its score, so game_stop does; a lone record becomes a
    // game with no other entry.
    game_.plies.push_back({game_stop, score_});
    game_encode(game_, out_);
    ++games_;
    open_ = false;
}

training_position training_record(const uint8_t board[64], int side_to_move, int score, int result) {
    // Value-initialised so that the unused bytes are zero.
    training_position p{};
    packed_men men;
    game_pack(board, men);
    p.occupied = men.occupied;
    std::copy_n(men.pieces, 16, p.pieces);
    p.side_to_move = static_cast<uint8_t>(side_to_move);
    p.result = static_cast<uint8_t>(result);
    p.score = static_cast<int16_t>(score);
    return p;
}

void game_training_records(const uint8_t* record, std::vector<training_position>& out) {
    game_positions(record, [&](const uint8_t* board, int side, int score, int result) {
        out.push_back(training_record(board, side, score, result));
    });
}

}  // namespace velkoro
