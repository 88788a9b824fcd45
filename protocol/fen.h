// Reading and writing positions in Forsyth-Edwards notation.
#pragma once

#include <cstddef>
#include <string>

namespace velkoro {

inline constexpr const char* position_original = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Word buffers of the position command: the first word and each FEN field, and each move token.
constexpr size_t word_size = 1024;
constexpr size_t move_token_size = 256;

// Copies the next blank-delimited word of `text` into `word` (at most size - 1 characters: the rest of a
// longer word is dropped) and returns the text after the word and the blanks that follow it.
const char* read_word(const char* text, char* word, size_t size);

// Why the FEN at the start of `text` cannot be set up, or nothing when it can. The placement must have eight ranks
// of eight squares, the side to move be w or b, the castling field name each right once (KQkq or rook files, in
// any order), the en passant field a square of the third or sixth rank, the clocks whole numbers; fields missing
// at the end are tolerated. What the board makes of it (a king missing, a right without its rook) the set-up says.
std::string fen_refusal(const char* text);

// Sets up the position of the FEN at the start of `text` (six fields; fewer are tolerated, and the word
// "moves" ends it early) and returns the text after it.
const char* law_fen(const char* text);

// Full-move count of the position set up last and the plies played on it since, for writing a FEN back.
extern thread_local constinit int fen_fullmove;
extern thread_local constinit int fen_plies;
void fen_clock_reset();

// Writes the FEN of the current position into `buffer` (at least 100 bytes) and returns it.
char* fen_text(char* buffer);

}  // namespace velkoro
