// The FEN reader and writer.
#include "protocol/fen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "board/position.h"
#include "board/setup.h"
#include "protocol/refusal.h"

namespace velkoro {

int fen_fullmove = 1;
int fen_plies = 0;
namespace {
bool fen_black_started = false;
}

void fen_clock_reset() {
    fen_fullmove = 1;
    fen_plies = 0;
    fen_black_started = false;
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

const char* skip_blanks(const char* text) {
    while (is_blank(*text)) ++text;
    return text;
}

// The file of a colour's king on its back rank. Without one there the e-file, so that a file letter still names
// a right, for the set-up to refuse.
int back_rank_king_file(const uint8_t* board, int colour) {
    const int rank = colour == White ? 0 : 7, king = colour == White ? white_king : black_king;
    for (int file = 0; file < 8; ++file)
        if (board[make_square(file, rank)] == king) return file;
    return 4;
}

// The rights of a castling field and the rook file each names, for the set-up to check against the board. K, Q, k
// and q name the outermost rook on their side (X-FEN); a file letter, upper case for White, names the rook on that
// file, on the side of the king that the file lies (Shredder-FEN, and X-FEN's inner rooks). Each right comes at
// most once, in any order. False for any other field, which gives no rights.
bool castling_rights(const char* field, const uint8_t* board, uint8_t& rights, uint8_t (&files)[4]) {
    for (uint8_t& file : files) file = castling_outermost;
    rights = 0;
    if (strcmp(field, "-") == 0) return true;
    if (!*field) return false;
    uint8_t named = 0;
    for (const char* c = field; *c; ++c) {
        const Color colour = *c >= 'a' ? Black : White;
        const char letter = static_cast<char>(colour == Black ? *c - 'a' + 'A' : *c);
        int side;
        uint8_t file = castling_outermost;
        if (letter == 'K' || letter == 'Q') {
            side = letter == 'K' ? castling_short : castling_long;
        } else if (letter >= 'A' && letter <= 'H') {
            file = static_cast<uint8_t>(letter - 'A');
            side = file > back_rank_king_file(board, colour) ? castling_short : castling_long;
        } else {
            return false;
        }
        const int index = castling_index(colour, side);
        if (named & (1 << index)) return false;
        named |= static_cast<uint8_t>(1 << index);
        files[index] = file;
    }
    rights = named;
    return true;
}

uint8_t piece_of_letter(char letter, int square) {
    const bool dark = (dark_squares >> square) & 1;
    switch (letter) {
        case 'P':
            return white_pawn;
        case 'N':
            return white_knight;
        case 'B':
            return dark ? white_bishop_dark : white_bishop_light;
        case 'R':
            return white_rook;
        case 'Q':
            return white_queen;
        case 'K':
            return white_king;
        case 'p':
            return black_pawn;
        case 'n':
            return black_knight;
        case 'b':
            return dark ? black_bishop_dark : black_bishop_light;
        case 'r':
            return black_rook;
        case 'q':
            return black_queen;
        case 'k':
            return black_king;
        default:
            return empty_square;
    }
}

// Characters past the eighth file of a rank or below the first rank are ignored: they fall off the board.
void read_placement(const char* field, uint8_t (&board)[64]) {
    std::fill(std::begin(board), std::end(board), 0);
    int rank = 7, file = 0;
    for (const char* c = field; *c; ++c) {
        if (rank == 0 && file >= 8) break;
        if (*c == '/') {
            --rank;
            file = 0;
            if (rank < 0) break;
        } else if (*c >= '1' && *c <= '8') {
            file += *c - '0';
        } else if (uint8_t piece = piece_of_letter(*c, make_square(file & 7, rank)); piece != empty_square) {
            if (file < 8) board[make_square(file, rank)] = piece;
            ++file;
        }
    }
}

// A square only if a double step just passed over it and a pawn of the side to move can take there.
uint8_t en_passant_square(const position_record& p, const char* field) {
    if (field[0] < 'a' || field[0] > 'h' || field[1] < '1' || field[1] > '8' || field[2] != '\0') return 0;
    const int e = make_square(field[0] - 'a', field[1] - '1');
    const uint8_t* board = p.board;
    if (p.white_to_move) {
        if (rank_of(e) != 5 || board[e] || board[e + 8] || board[e - 8] != black_pawn) return 0;
        const bool taker =
            (file_of(e) > 0 && board[e - 9] == white_pawn) || (file_of(e) < 7 && board[e - 7] == white_pawn);
        return taker ? static_cast<uint8_t>(e) : 0;
    }
    if (rank_of(e) != 2 || board[e] || board[e - 8] || board[e + 8] != white_pawn) return 0;
    const bool taker = (file_of(e) > 0 && board[e + 7] == black_pawn) || (file_of(e) < 7 && board[e + 9] == black_pawn);
    return taker ? static_cast<uint8_t>(e) : 0;
}

uint8_t half_moves(const char* field) {
    unsigned value = 0;
    for (const char* c = field; *c >= '0' && *c <= '9'; ++c) value = (value * 10 + (*c - '0')) & 0xff;
    return static_cast<uint8_t>(value);
}

int full_moves(const char* field) {
    int value = 0;
    for (const char* c = field; *c >= '0' && *c <= '9' && value < 100000; ++c) value = value * 10 + (*c - '0');
    return value > 0 ? value : 1;
}

// The six fields of a FEN, empty where the text ends first.
struct fen_fields {
    char field[6][word_size] = {};
};

// Reads the fields at the start of `text` (the word "moves" ends them early) and returns the text after them.
const char* split_fields(const char* text, fen_fields& fields) {
    for (int i = 0; i < 6 && *skip_blanks(text); ++i) {
        char word[word_size];
        const char* after = read_word(text, word, sizeof word);
        if (strcmp(word, "moves") == 0) break;  // a short FEN followed by its moves
        memcpy(fields.field[i], word, sizeof word);
        text = after;
    }
    return text;
}

bool is_piece_letter(char c) { return c && strchr("PNBRQKpnbrqk", c); }
bool all_digits(const char* field) {
    for (const char* c = field; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

// Eight ranks of eight squares each, from the eighth rank down; empty when they are.
std::string placement_refusal(const char* field) {
    if (!*field) return "it has no placement";
    int ranks = 1, squares = 0;
    auto rank_refusal = [&] {
        return "rank " + std::to_string(9 - ranks) + " has " + std::to_string(squares) + " squares";
    };
    for (const char* c = field; *c; ++c) {
        if (*c == '/') {
            if (squares != 8) return rank_refusal();
            if (++ranks > 8) return "it has more than 8 ranks";
            squares = 0;
        } else if (*c >= '1' && *c <= '8') {
            squares += *c - '0';
        } else if (is_piece_letter(*c)) {
            ++squares;
        } else {
            const char letter[2] = {*c, '\0'};
            return "rank " + std::to_string(9 - ranks) + " holds " + shown(letter) +
                   ", which is no piece nor a count of empty squares";
        }
    }
    if (squares != 8) return rank_refusal();
    if (ranks < 8) return "it has only " + std::to_string(ranks) + " ranks";
    return "";
}

bool en_passant_field_valid(const char* field) {
    return strcmp(field, "-") == 0 ||
           (field[0] >= 'a' && field[0] <= 'h' && (field[1] == '3' || field[1] == '6') && field[2] == '\0');
}

}  // namespace

const char* read_word(const char* text, char* word, size_t size) {
    text = skip_blanks(text);
    size_t length = 0;
    for (; *text && !is_blank(*text); ++text)
        if (length + 1 < size) word[length++] = *text;
    word[length] = '\0';
    return skip_blanks(text);
}

std::string fen_refusal(const char* text) {
    fen_fields fen;
    split_fields(text, fen);
    const auto& field = fen.field;
    if (std::string why = placement_refusal(field[0]); !why.empty()) return why;
    if (*field[1] && strcmp(field[1], "w") != 0 && strcmp(field[1], "b") != 0)
        return "the side to move " + shown(field[1]) + " is not w or b";
    uint8_t board[64], rights, files[4];
    read_placement(field[0], board);
    if (*field[2] && !castling_rights(field[2], board, rights, files))
        return "the castling field " + shown(field[2]) + " is not - nor each right once as KQkq or rook files";
    if (*field[3] && !en_passant_field_valid(field[3]))
        return "the en passant field " + shown(field[3]) + " is not - nor a square of the third or sixth rank";
    if (!all_digits(field[4])) return "the half-move clock " + shown(field[4]) + " is not a whole number";
    if (!all_digits(field[5])) return "the move number " + shown(field[5]) + " is not a whole number";
    return "";
}

const char* law_fen(board_state& b, const char* text) {
    fen_fields fen;
    text = split_fields(text, fen);
    const auto& field = fen.field;

    position_record& p = b.position;
    read_placement(field[0], p.board);
    std::fill_n(b.dynamic_initial, 256, dynamic_record{});
    b.current = b.dynamic_initial;
    b.stack_height = 0;
    if (field[1][0] == 'w') p.white_to_move = 1;
    if (field[1][0] == 'b') p.white_to_move = 0;
    uint8_t rights, rook_files[4];
    castling_rights(field[2], p.board, rights, rook_files);
    b.current->castle = rights;
    b.current->en_passant = en_passant_square(p, field[3]);
    b.current->reversible = half_moves(field[4]);
    fen_fullmove = full_moves(field[5]);
    fen_plies = 0;
    fen_black_started = !p.white_to_move;
    bitboard_initialization(b, rook_files);
    return text;
}

char* fen_text(const board_state& b, char* buffer) {
    const position_record& p = b.position;
    static constexpr char letters[] = ".PNKBBRQ.pnkbbrq";
    char* out = buffer;
    for (int rank = 7; rank >= 0; --rank) {
        int gap = 0;
        for (int file = 0; file < 8; ++file) {
            const uint8_t piece = p.board[make_square(file, rank)];
            if (piece == empty_square || piece > black_queen) {
                ++gap;
                continue;
            }
            if (gap) *out++ = static_cast<char>('0' + gap);
            gap = 0;
            *out++ = letters[piece];
        }
        if (gap) *out++ = static_cast<char>('0' + gap);
        if (rank) *out++ = '/';
    }
    *out++ = ' ';
    *out++ = p.white_to_move ? 'w' : 'b';
    *out++ = ' ';
    // Chess960 writes each right as its rook's file (Shredder-FEN), which needs no look at the board to read.
    const int castle = b.current->castle;
    if (!(castle & 15)) *out++ = '-';
    for (int index = 0; index < 4; ++index) {
        if (!(castle & (1 << index))) continue;
        const char letter = chess960                        ? static_cast<char>('A' + file_of(p.castling_rook[index]))
                            : (index & 1) == castling_short ? 'K'
                                                            : 'Q';
        *out++ = index & 2 ? static_cast<char>(letter - 'A' + 'a') : letter;
    }
    *out++ = ' ';
    if (const int e = b.current->en_passant) {
        *out++ = static_cast<char>('a' + file_of(e));
        *out++ = static_cast<char>('1' + rank_of(e));
    } else {
        *out++ = '-';
    }
    const int fullmove = fen_fullmove + (fen_plies + (fen_black_started ? 1 : 0)) / 2;
    snprintf(out, 32, " %d %d", b.current->reversible, fullmove);
    return buffer;
}

}  // namespace velkoro
