// Builds the material table and counts material directly for positions outside it.
#include "eval/material.h"

#include <algorithm>
#include <bit>

#include "board/position.h"

namespace velkoro {

// Precomputes a material verdict for each piece-count signature and offers a plain piece count as
// the alternative. The start-up loop decodes a signature into two side_counts, blends four
// phase-point balances into one according to the pieces left, scales that by a factor in tenths
// for the side ahead, and stores it with the evaluation multiplier and the ending flags. The
// factor rules branch on the stronger side's pawn count first, then on piece weight. MATERIAL
// holds zeros until that loop has run, so it must run before the first lookup; value_material
// reads the bitboards and needs no table.
material_entry MATERIAL[material_table_room];

namespace {

int minors(const side_counts& c) { return c.knights + c.bishops; }
int pieces(const side_counts& c) { return minors(c) + c.rooks + c.queens; }
// Weight and units decide how much winning potential a side's pieces have.
int weight(const side_counts& c) { return minors(c) + 2 * c.rooks + 4 * c.queens; }
int units(const side_counts& c) { return 3 * minors(c) + 5 * c.rooks + 9 * c.queens; }
// The full set gives 8 minors + 4 rooks * 3 + 2 queens * 6 = 32, the top of the range interpolate
// expects; no table signature can exceed it.
int phase(const side_counts& c) { return minors(c) + 3 * c.rooks + 6 * c.queens; }

// Pawns are not compared, so the lone_ helpers and the ending tests built on this also hold for
// sides with pawns.
bool pieces_are(const side_counts& c, int knights, int bishops, int rooks, int queens) {
    return c.knights == knights && c.bishops == bishops && c.rooks == rooks && c.queens == queens;
}
bool lone_knight(const side_counts& c) { return pieces_are(c, 1, 0, 0, 0); }
bool lone_bishop(const side_counts& c) { return pieces_are(c, 0, 1, 0, 0); }
bool lone_minor(const side_counts& c) { return lone_knight(c) || lone_bishop(c); }

// The stronger side s has exactly one pawn.
int one_pawn_factor(const side_counts& s, const side_counts& t) {
    // Weights 0, 1 and 2 of the weaker side have rules of their own; from 3 up, only equal weights
    // reduce the factor.
    const int ws = weight(s), wt = weight(t);
    if (wt == 0) return 10;
    if (wt == 1) {
        if (ws == 1) return 3;
        if (ws != 2) return 10;
        if (s.rooks) return 7;
        if (s.knights == 2) return t.pawns ? 5 : 3;
        return 10;
    }
    if (wt == 2) {
        // Weight 2 is either one rook or two minors. Rook and pawn against rook keeps 8 tenths,
        // while two minors and a pawn against a rook stay unscaled.
        if (t.rooks) return ws == 2 && s.rooks == 1 ? 8 : 10;
        return ws == 2 ? 4 : 10;
    }
    if (ws != wt) return 10;
    if (wt == 4 && t.queens) return 7;
    // Equal weights of 3 or more: 5 when the weaker side has only major pieces, 3 as soon as it
    // has a minor.
    return minors(t) == 0 ? 5 : 3;
}

// Called with weight 3 for s, which is a rook and a minor or, without a rook, three minors.
int no_pawn_three(const side_counts& s, const side_counts& t, int wt) {
    if (s.rooks == 1) {  // rook and minor
        if (wt == 3) return 2;
        if (wt != 2) return 10;
        if (t.rooks) return 1;
        if (s.bishops == 1 && t.knights == 2) return 6;
        // With one bishop each, differing bishops_light means opposite colours: rook and light
        // bishop against knight and dark bishop gives 7, against knight and light bishop it falls
        // through to 2.
        if (t.knights == 1 && t.bishops == 1 && s.bishops == 1 && s.bishops_light != t.bishops_light) return 7;
        return 2;
    }
    if (wt == 3) return 2;  // three minors
    if (wt != 2) return 10;
    if (t.rooks) return s.bishops == 2 ? 7 : 2;
    return s.bishops == 2 && t.knights == 2 ? 4 : 2;
}

int no_pawn_four(const side_counts& s, const side_counts& t, int wt) {
    if (s.queens) {
        // The weaker side's weight 2 splits three ways: two knights give 2, knight and bishop 8,
        // and a rook or two bishops 7.
        if (wt == 2) return t.knights == 2 ? 2 : t.knights == 1 ? 8 : 7;
        return wt == 3 || wt == 4 ? 1 : 10;
    }
    if (s.rooks == 2) {
        if (wt == 2) return t.rooks ? 10 : 7;
        return wt == 3 ? 2 : wt == 4 ? 1 : 10;
    }
    if (s.rooks == 1) {  // rook and two minors
        if (wt == 3) return t.rooks == 1 ? 3 : 2;
        return wt == 4 ? 2 : 10;
    }
    if (wt == 3) return t.rooks == 1 ? 4 : 2;  // four minors
    if (wt == 4) return t.queens ? 8 : 1;
    return 10;
}

int no_pawn_five(const side_counts& s, const side_counts& t, int wt) {
    int g = 10;
    if (s.queens && wt == 5) g = 1;
    if (s.queens && wt == 4) g = t.rooks == 2 ? (s.bishops ? 7 : 3) : 2;
    // A queen leaves only weight 1 of the five, a minor, so every queen case returns here. Below
    // this line s has no queen and g is still 10.
    if (s.rooks == 0) return g;
    if (s.rooks == 1) {  // rook and three minors
        if (wt == 4) return t.rooks == 2 ? 7 : t.rooks == 1 ? 3 : t.queens ? 9 : 1;
        return wt == 5 ? 2 : g;
    }
    if (wt == 5) return 1;  // two rooks and a minor
    if (wt == 4) {
        if (t.rooks == 0 && t.queens == 0) return 1;
        if (t.rooks) return t.rooks == 2 ? 3 : 2;
        // Only a lone queen is left for the weaker side here, since its weight is 4 and it has no
        // rook.
        return s.knights ? 7 : 8;
    }
    return g;
}

int no_pawn_six(const side_counts& s, const side_counts& t, int wt) {
    // The default for equal weights is 1; branches that return g rely on the weights 4 and 5
    // having been handled before it.
    const int g = wt == 6 ? 1 : 10;
    if (s.queens && s.rooks) {
        if (wt == 4) return t.queens ? 10 : t.rooks == 2 ? 3 : t.rooks == 1 ? 6 : 2;
        if (wt == 5) return t.rooks || t.queens ? 1 : 10;
        return g;
    }
    if (s.queens) {  // queen and two minors
        if (wt == 4) return t.rooks || t.queens ? 10 : 5;
        if (wt == 5) return t.rooks == 2 ? 2 : t.rooks == 1 ? 1 : t.queens ? 2 : 10;
        return g;
    }
    if (s.rooks == 1) {  // rook and four minors
        if (wt == 5) return t.rooks == 2 ? 3 : t.rooks == 1 ? 2 : t.queens ? 9 : 10;
        // Weight 6 with a queen is queen and rook (4) or queen and two minors (2); without a queen
        // it is 1.
        if (wt == 6) return !t.queens ? 1 : t.rooks ? 4 : 2;
        return 10;
    }
    if (wt == 5) return t.rooks == 1 ? 1 : t.rooks == 2 ? 2 : t.queens ? 7 : 10;  // two rooks, two minors
    return g;
}

// The stronger side s has no pawn.
int no_pawn_factor(const side_counts& s, const side_counts& t) {
    // The weight of s picks the rule set, and the helpers for 3 to 6 depend on being called with
    // exactly that weight.
    const int ws = weight(s), wt = weight(t);
    switch (ws) {
        case 0:
            return 10;
        case 1:
            // A single minor without pawns cannot force mate, so the whole balance is scaled to 0.
            return 0;
        case 2:
            // Two knights cannot force mate against a bare king, but an enemy pawn can remove the
            // stalemate defence, hence 3 instead of 0.
            if (wt == 0) return s.knights == 2 ? (t.pawns ? 3 : 0) : 10;
            if (wt == 1) {
                if (s.rooks) return t.knights ? 2 : 1;
                return s.bishops == 2 && t.knights == 1 ? 8 : 1;
            }
            return wt == 2 ? 1 : 10;
        case 3:
            return no_pawn_three(s, t, wt);
        case 4:
            return no_pawn_four(s, t, wt);
        case 5:
            return no_pawn_five(s, t, wt);
        case 6:
            return no_pawn_six(s, t, wt);
        default: {
            // From weight 7 up the finer 3/5/9 count decides. Queen and two rooks (19) against
            // queen, rook and knight (17) differ by 2, which gives 2 tenths; a difference of 1 or
            // less gives 1.
            const int d = units(s) - units(t);
            return d > 4 ? 9 : d == 4 ? 7 : d == 3 ? 4 : d == 2 ? 2 : 1;
        }
    }
}

// The result depends on s being the side that is ahead; with two or more pawns its advantage is
// never reduced.
int scale_factor(const side_counts& s, const side_counts& t) {
    if (s.pawns >= 2) return 10;
    return s.pawns == 1 ? one_pawn_factor(s, t) : no_pawn_factor(s, t);
}

// One lane of the four-point value: the weights of one phase point.
struct lane_weights {
    int pawn, knight, bishop, rook, queen, bishop_pair, two_rooks, major_pair, minor_majority;
    int knight_base, knight_slope, rook_base, rook_slope;
};

// The rows belong to phase points 32, 24, 8 and 0 in that order, which value_value copies into
// m32, m24, m8 and m0.
constexpr lane_weights lanes[4] = {
    {80, 265, 280, 405, 800, 35, 16, 8, 20, 0, 0, 25, 5},
    {90, 280, 295, 450, 875, 40, 20, 10, 15, 10, 2, 20, 4},
    {110, 320, 325, 550, 1025, 50, 28, 14, 10, 20, 4, 10, 2},
    {125, 355, 360, 610, 1150, 55, 32, 16, 5, 25, 5, 0, 0},
};

int lane_value(const lane_weights& l, const side_counts& w, const side_counts& b) {
    int v = l.pawn * (w.pawns - b.pawns) + l.knight * (w.knights - b.knights) + l.bishop * (w.bishops - b.bishops) +
            l.rook * (w.rooks - b.rooks) + l.queen * (w.queens - b.queens) +
            l.bishop_pair * (w.bishops / 2 - b.bishops / 2);
    // Two rooks cost a side both this and the major_pair deduction below: 16 + 8 = 24 in the first
    // lane.
    if (w.rooks == 2) v -= l.two_rooks;
    if (b.rooks == 2) v += l.two_rooks;
    if (w.rooks + w.queens >= 2) v -= l.major_pair;
    if (b.rooks + b.queens >= 2) v += l.major_pair;
    if (minors(w) > minors(b)) v += l.minor_majority;
    if (minors(w) < minors(b)) v -= l.minor_majority;
    // Knights lose and rooks gain as their own side's pawns disappear.
    v -= w.knights * (l.knight_base - w.pawns * l.knight_slope);
    // In the last lane (base 25, slope 5) a knight loses 25 with no own pawns, breaks even at five
    // and gains 15 at eight.
    v += b.knights * (l.knight_base - b.pawns * l.knight_slope);
    // The sign is opposite to the knights': in the first lane a rook gains 25 with no own pawns
    // and loses 15 with eight.
    v += w.rooks * (l.rook_base - w.pawns * l.rook_slope);
    v -= b.rooks * (l.rook_base - b.pawns * l.rook_slope);
    return v;
}

// Linear between neighbouring phase points, so the pieces meet without a jump: p = 8 gives exactly
// m8, p = 24 exactly m24, and p = 16 the mean of the two.
int interpolate(const material_points& m, int p) {
    if (p < 8) return (m.m8 * p + m.m0 * (8 - p)) / 8;
    if (p < 24) return (m.m24 * (p - 8) + m.m8 * (24 - p)) / 16;
    return (m.m32 * (p - 24) + m.m24 * (32 - p)) / 8;
}

}  // namespace

material_points value_value(const side_counts& white, const side_counts& black) {
    return {lane_value(lanes[0], white, black), lane_value(lanes[1], white, black), lane_value(lanes[2], white, black),
            lane_value(lanes[3], white, black)};
}

template <Color Strong>
int load(const side_counts& white, const side_counts& black) {
    if constexpr (Strong == White)
        return scale_factor(white, black);
    else
        return scale_factor(black, white);
}
// The template body is visible only in this source file, so both instantiations must be made here
// for the header's load_white and load_black to link.
template int load<White>(const side_counts&, const side_counts&);
template int load<Black>(const side_counts&, const side_counts&);

uint8_t sengo_initialization(const side_counts& white, const side_counts& black) {
    // Up to eight pawns a side, every result below lies between 48 and 192 and fits the byte.
    const int m = std::max(white.pawns, black.pawns);
    // Tells opposite colours only when each side has exactly one bishop, so it is used solely
    // behind a both() test that requires that.
    const bool opposite_bishops = white.bishops_light != black.bishops_light;
    auto both = [&](int knights, int bishops, int rooks, int queens) {
        return pieces_are(white, knights, bishops, rooks, queens) && pieces_are(black, knights, bishops, rooks, queens);
    };
    if (both(1, 0, 0, 0)) return 128 + m;
    if (both(0, 0, 0, 1)) return 112 + m;
    if (both(0, 0, 1, 0)) return 96 + 2 * m;
    if (both(0, 1, 1, 0) && opposite_bishops) return 112 + m;
    // With two pawns as the larger count, opposite bishops give 48 + 8 = 56, less than half of the
    // evaluation; same-coloured ones give 124.
    if (both(0, 1, 0, 0)) return opposite_bishops ? 48 + 4 * m : 120 + 2 * m;
    if (both(0, 0, 0, 0)) return 192 - 8 * m;
    return 128;
}

uint8_t flags_initialization(const side_counts& white, const side_counts& black) {
    const bool few_pawns = white.pawns <= 4 && black.pawns <= 4;
    uint8_t flags = 0;
    // A single minor with few pawns on the board does not count as winning material.
    if (pieces(black) && !(lone_minor(black) && few_pawns)) flags |= flag_black_pieces;
    if (pieces(white) && !(lone_minor(white) && few_pawns)) flags |= flag_white_pieces;

    auto both = [&](int knights, int bishops, int rooks, int queens) {
        return pieces_are(white, knights, bishops, rooks, queens) && pieces_are(black, knights, bishops, rooks, queens);
    };
    // The ending codes share bits (12 is 4 | 8), so at most one may be set; the else-if chain
    // ensures that.
    if (both(0, 0, 0, 1))
        flags |= ending_queens;
    else if (both(0, 0, 1, 0))
        flags |= ending_rooks;
    else if (both(0, 1, 0, 0))
        flags |= white.bishops_light == black.bishops_light ? ending_bishops_same : ending_bishops_opposite;
    else if (both(1, 0, 0, 0))
        flags |= ending_knights;
    else if ((lone_knight(white) && lone_bishop(black)) || (lone_bishop(white) && lone_knight(black)))
        flags |= ending_knight_bishop;
    else if (pieces(white) == 0 && black.knights + black.bishops + black.queens == 0 && white.pawns + black.pawns == 1)
        flags |= ending_king_pawn;

    // Set whatever the pawn counts are, unlike the piece flags above, which also look at
    // few_pawns.
    if (lone_minor(white)) flags |= flag_white_lone_minor;
    if (lone_minor(black)) flags |= flag_black_lone_minor;
    if (white.pawns + black.pawns == 0 && ((pieces_are(white, 1, 1, 0, 0) && pieces(black) == 0) ||
                                           (pieces_are(black, 1, 1, 0, 0) && pieces(white) == 0)))
        flags |= flag_bishop_knight_mate;
    return flags;
}

// The divisors must match the weights in value_material_. Signature 5188 = 5184 + 4 decodes to one
// White pawn and one White rook. All fields of both sides are written, so the caller may pass
// uninitialised counts.
void decode_signature(int i, side_counts& white, side_counts& black) {
    white.queens = i % 2;
    black.queens = (i / 2) % 2;
    white.rooks = (i / 4) % 3;
    black.rooks = (i / 12) % 3;
    white.bishops_light = (i / 36) % 2;
    white.bishops_dark = (i / 72) % 2;
    black.bishops_light = (i / 144) % 2;
    black.bishops_dark = (i / 288) % 2;
    white.knights = (i / 576) % 3;
    black.knights = (i / 1728) % 3;
    white.pawns = (i / 5184) % 9;
    black.pawns = i / 46656;
    white.bishops = white.bishops_light + white.bishops_dark;
    black.bishops = black.bishops_light + black.bishops_dark;
}

void initialization_value() {
    for (int i = 0; i < material_table_size; ++i) {
        side_counts white, black;
        decode_signature(i, white, black);
        const int w = interpolate(value_value(white, black), phase(white) + phase(black));
        // A balance of 0 goes to the Black branch, which is harmless because the product stays 0.
        const int f = w > 0 ? load_white(white, black) : load_black(white, black);
        // White rook and pawn against rook: phase 6 blends m8 = 108 and m0 = 125 to 112, and
        // factor 8 makes it 89 after truncation. The multiplier is 96 + 2 = 98.
        MATERIAL[i] = {static_cast<int16_t>(w * f / 10), sengo_initialization(white, black),
                       flags_initialization(white, black)};
    }
    // Nine Black pawns and nothing else give 9 * 46656 = 419904, the first slot filled here.
    for (int i = material_table_size; i < material_table_room; ++i)
        MATERIAL[i] = {0, 128, flag_white_pieces | flag_black_pieces};
}

int value_material(const position_record& p) {
    auto count = [&p](int code) { return square_count(p.bitboard[code]); };
    // Relies on each Black piece code being the White one plus 8.
    auto difference = [&](int white_code) { return count(white_code) - count(white_code + 8); };
    int v = 975 * difference(white_queen) + 500 * difference(white_rook) +
            325 * (difference(white_bishop_light) + difference(white_bishop_dark)) + 325 * difference(white_knight) +
            100 * difference(white_pawn);
    // The pair bonus needs bishops on both colours; several on one colour earn nothing extra.
    if (count(white_bishop_light) && count(white_bishop_dark)) v += 50;
    if (count(black_bishop_light) && count(black_bishop_dark)) v -= 50;
    return v;
}

}  // namespace velkoro
