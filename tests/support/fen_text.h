// FEN text helpers shared by the test programs.
#pragma once

#include <cctype>
#include <sstream>
#include <string>

namespace velkoro::testing {

// Ranks reversed, colours exchanged, side to move exchanged, castling rights and en passant mirrored.
inline std::string mirror_fen(const std::string& fen) {
    std::istringstream in(fen);
    std::string placement, side = "w", castling = "-", passant = "-", rest;
    in >> placement >> side >> castling >> passant;
    std::getline(in, rest);
    std::string ranks[8];
    int r = 0;
    for (char c : placement) {
        if (c == '/') ++r;
        else ranks[r] += std::isalpha(static_cast<unsigned char>(c)) ? static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c)) : c;
    }
    std::string mirrored;
    for (int i = 7; i >= 0; --i) mirrored += ranks[i] + (i ? "/" : "");
    // White's rights become Black's and the reverse, in the same order within a colour; this covers KQkq and
    // rook file letters alike.
    std::string white_rights, black_rights;
    for (char c : castling) {
        if (std::isupper(static_cast<unsigned char>(c))) black_rights.push_back(static_cast<char>(std::tolower(c)));
        if (std::islower(static_cast<unsigned char>(c))) white_rights.push_back(static_cast<char>(std::toupper(c)));
    }
    std::string rights = white_rights + black_rights;
    if (rights.empty()) rights.push_back('-');
    std::string square = passant;
    if (passant != "-") square[1] = static_cast<char>('1' + ('8' - passant[1]));
    return mirrored + " " + (side == "w" ? "b" : "w") + " " + rights + " " + square + rest;
}

}  // namespace velkoro::testing
