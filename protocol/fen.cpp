// The FEN reader and writer.
#include "protocol/fen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "board/position.h"
#include "board/setup.h"

namespace velkoro {

thread_local constinit int fen_fullmove = 1;
thread_local constinit int fen_plies = 0;
namespace {
thread_local constinit bool fen_black_started = false;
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
int back_rank_king_file(int colour) {
    const int rank = colour == White ? 0 : 7, king = colour == White ? white_king : black_king;
    for (int file = 0; file < 8; ++file)
        if (POSITION.board[make_square(file, rank)] == king) return file;
    return 4;
}

// The rights of a castling field and the rook file each names, for the set-up to check against the board. K, Q, k
// and q name the outermost rook on their side (X-FEN); a file letter, upper case for White, names the rook on that
// file, on the side of the king that the file lies (Shredder-FEN, and X-FEN's inner rooks). The rights come once
// each and in the order FEN writers put them, White's before Black's and the short before the long; any other
// field gives none. The board must be placed first.
uint8_t castling_rights(const char* field, uint8_t (&files)[4]) {
    for (uint8_t& file : files) file = castling_outermost;
    if (strcmp(field, "-") == 0) return 0;
    uint8_t rights = 0;
    int previous = -1;
    for (const char* c = field; *c; ++c) {
        const Color colour = *c >= 'a' ? Black : White;
        const char letter = static_cast<char>(colour == Black ? *c - 'a' + 'A' : *c);
        int side;
        uint8_t file = castling_outermost;
        if (letter == 'K' || letter == 'Q') {
            side = letter == 'K' ? castling_short : castling_long;
        } else if (letter >= 'A' && letter <= 'H') {
            file = static_cast<uint8_t>(letter - 'A');
            side = file > back_rank_king_file(colour) ? castling_short : castling_long;
        } else {
            return 0;
        }
        const int index = castling_index(colour, side);
        if (index <= previous) return 0;
        previous = index;
        rights |= static_cast<uint8_t>(1 << index);
        files[index] = file;
    }
    return rights;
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
void read_placement(const char* field) {
    std::fill(std::begin(POSITION.board), std::end(POSITION.board), 0);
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
            if (file < 8) POSITION.board[make_square(file, rank)] = piece;
            ++file;
        }
    }
}

// A square only if a double step just passed over it and a pawn of the side to move can take there.
uint8_t en_passant_square(const char* field) {
    if (field[0] < 'a' || field[0] > 'h' || field[1] < '1' || field[1] > '8' || field[2] != '\0') return 0;
    const int e = make_square(field[0] - 'a', field[1] - '1');
    const uint8_t* board = POSITION.board;
    if (POSITION.white_to_move) {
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

}  // namespace

const char* read_word(const char* text, char* word, size_t size) {
    text = skip_blanks(text);
    size_t length = 0;
    for (; *text && !is_blank(*text); ++text)
        if (length + 1 < size) word[length++] = *text;
    word[length] = '\0';
    return skip_blanks(text);
}

const char* law_fen(const char* text) {
    char field[6][word_size] = {};
    for (int i = 0; i < 6 && *skip_blanks(text); ++i) {
        char word[word_size];
        const char* after = read_word(text, word, sizeof word);
        if (strcmp(word, "moves") == 0) break;  // a short FEN followed by its moves
        memcpy(field[i], word, sizeof word);
        text = after;
    }

    read_placement(field[0]);
    std::fill_n(BOARD.dynamic_initial, 256, dynamic_record{});
    DYNAMIC = BOARD.dynamic_initial;
    BOARD.stack_height = 0;
    if (field[1][0] == 'w') POSITION.white_to_move = 1;
    if (field[1][0] == 'b') POSITION.white_to_move = 0;
    uint8_t rook_files[4];
    DYNAMIC->castle = castling_rights(field[2], rook_files);
    DYNAMIC->en_passant = en_passant_square(field[3]);
    DYNAMIC->reversible = half_moves(field[4]);
    fen_fullmove = full_moves(field[5]);
    fen_plies = 0;
    fen_black_started = !POSITION.white_to_move;
    bitboard_initialization(rook_files);
    return text;
}

char* fen_text(char* buffer) {
    static constexpr char letters[] = ".PNKBBRQ.pnkbbrq";
    char* out = buffer;
    for (int rank = 7; rank >= 0; --rank) {
        int gap = 0;
        for (int file = 0; file < 8; ++file) {
            const uint8_t piece = POSITION.board[make_square(file, rank)];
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
    *out++ = POSITION.white_to_move ? 'w' : 'b';
    *out++ = ' ';
    // Chess960 writes each right as its rook's file (Shredder-FEN), which needs no look at the board to read.
    const int castle = DYNAMIC->castle;
    if (!(castle & 15)) *out++ = '-';
    for (int index = 0; index < 4; ++index) {
        if (!(castle & (1 << index))) continue;
        const char letter = chess960 ? static_cast<char>('A' + file_of(POSITION.castling_rook[index]))
                            : (index & 1) == castling_short ? 'K'
                                                            : 'Q';
        *out++ = index & 2 ? static_cast<char>(letter - 'A' + 'a') : letter;
    }
    *out++ = ' ';
    if (const int e = DYNAMIC->en_passant) {
        *out++ = static_cast<char>('a' + file_of(e));
        *out++ = static_cast<char>('1' + rank_of(e));
    } else {
        *out++ = '-';
    }
    const int fullmove = fen_fullmove + (fen_plies + (fen_black_started ? 1 : 0)) / 2;
    snprintf(out, 32, " %d %d", DYNAMIC->reversible, fullmove);
    return buffer;
}

}  // namespace velkoro
