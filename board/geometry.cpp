// Start-up construction of the geometry tables.
#include "board/geometry.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "board/zobrist.h"

namespace velkoro {

// All tables from here on have static storage and start as zeros, so a lookup before
// pile_initialization() finds empty sets.
bitboard square_fixed[64];
bitboard square_free[64];
// left09, left54 and straight54 are the inverses of left90, left45 and straight45: they take a
// rotated position back to its square.
int32_t left09[64];
int32_t left54[64];
int32_t straight54[64];
// LENGTH and WHERE are indexed by rotated position, not by square: the length of the diagonal run
// and the place inside it, counted from 0.
int32_t LENGTH[64];
int32_t WHERE[64];
bitboard left90_fixed[64], left45_fixed[64], straight45_fixed[64];
bitboard left90_reset[64], left45_reset[64], straight45_reset[64];

int32_t lineturn[4][64];
// Indexed by direction, square and the six occupancy bits that lineturn shifts down. The two ends
// of a full line are left out, because a piece on the edge cannot shorten a ray that stops there
// anyway.
bitboard line_obscured[4][64][64];

bitboard attack_knight[64];
bitboard attack_king[64];
bitboard attack_pawn_white[64];
bitboard attack_pawn_black[64];

bitboard diagonal[64], not_diagonal[64];
bitboard perpendicular[64], not_perpendicular[64];
bitboard diagonal_length[64];

uint8_t index_line[64][64];
bitboard EVASION[64][64];
bitboard INTERPOSITION[64][64];

bitboard file_isolated[8];
bitboard infront_white[8], infront_black[8];
bitboard not_infront_white[8], not_infront_black[8];
bitboard file_open_white[64], file_open_black[64];
bitboard pawn_free_white[64], pawn_free_black[64];
bitboard pawn_protected_white[64], pawn_protected_black[64];
bitboard pawn_connected[64];
bitboard DOUBLE_[64];
bitboard files_lefts[8], files_straights[8];
bitboard west_2[64];

bitboard quadrant_black_move_white[64], quadrant_black_move_black[64];
bitboard quadrant_white_move_white[64], quadrant_white_move_black[64];
bitboard white_guide[64], black_guide[64];

namespace {

constexpr bitboard bit(int s) { return 1ULL << s; }
constexpr bool on_board(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// Rank mirror of a bitboard: rank r goes to rank 7 - r.
constexpr bitboard flip(bitboard b) {
    bitboard result = 0;
    // Moves one byte per rank and keeps the file, so a2 goes to a7. Applying it twice gives the
    // input back.
    for (int rank = 0; rank < 8; ++rank) result |= ((b >> (8 * rank)) & 0xFF) << (8 * (7 - rank));
    return result;
}

// Squares from s stepping (df, dr) to the board's edge, s excluded.
bitboard ray(int s, int df, int dr) {
    bitboard result = 0;
    for (int f = file_of(s) + df, r = rank_of(s) + dr; on_board(f, r); f += df, r += dr)
        result |= bit(make_square(f, r));
    return result;
}

// Both arrays are indexed by the direction constants of the header, so their order must change
// together with those.
constexpr int step_file[4] = {1, 1, 1, 0};  // per direction number: anti-diagonal, diagonal, rank, file
constexpr int step_rank[4] = {-1, 1, 0, 1};

int line_between(int a, int b) {
    // Must come first: equal squares have a rank difference of 0 and would otherwise be reported
    // as sharing a rank.
    if (a == b) return no_line;
    int df = file_of(b) - file_of(a), dr = rank_of(b) - rank_of(a);
    if (dr == 0) return direction_rank;
    if (df == 0) return direction_file;
    if (df == dr) return direction_diagonal;
    if (df == -dr) return direction_anti_diagonal;
    return no_line;
}

// Squares strictly between a and b, which share a line.
bitboard between(int a, int b) {
    // The sign of each difference gives a single step of -1, 0 or 1. The loop ends only on
    // reaching b, so squares without a common line must not be passed in. For a1 and d4 it
    // collects b2 and c3.
    int df = (file_of(b) > file_of(a)) - (file_of(b) < file_of(a));
    int dr = (rank_of(b) > rank_of(a)) - (rank_of(b) < rank_of(a));
    bitboard result = 0;
    for (int s = make_square(file_of(a) + df, rank_of(a) + dr); s != b;
         s = make_square(file_of(s) + df, rank_of(s) + dr))
        result |= bit(s);
    return result;
}

void build_run_tables() {
    for (int s = 0; s < 64; ++s) {
        // The one-square runs of h8 and a8 would need a shift by 64; their line is empty whatever it reads.
        lineturn[direction_anti_diagonal][s] = std::min(TURN[left45[s]], 63);
        lineturn[direction_diagonal][s] = std::min(TURN[straight45[s]], 63);
        // Shifting by one more than the start of the rank drops the a-file, and the mask 63 of the
        // lookup keeps files b to g. For e4 the shift is 25.
        lineturn[direction_rank][s] = 8 * rank_of(s) + 1;
        // left90 stores a file as one byte, at 8 * file, so the same plus one skips its end
        // square.
        lineturn[direction_file][s] = 8 * file_of(s) + 1;
    }
    for (int p = 0; p < 64; ++p) {
        // Positions of one run share their TURN value, so the scan stops where it changes. For p =
        // 4 the run starts at 3 and ends before 6, giving LENGTH 3 and WHERE 1.
        int start = TURN[p] - 1, next = start;
        while (next < 64 && TURN[next] == TURN[p]) ++next;
        LENGTH[p] = next - start;
        WHERE[p] = p - start;
    }
    for (int s = 0; s < 64; ++s) {
        left09[left90[s]] = s;
        left54[left45[s]] = s;
        straight54[straight45[s]] = s;
    }
}

void build_square_masks() {
    for (int s = 0; s < 64; ++s) {
        square_fixed[s] = bit(s);
        square_free[s] = ~bit(s);
        left90_fixed[s] = bit(left90[s]);
        left45_fixed[s] = bit(left45[s]);
        straight45_fixed[s] = bit(straight45[s]);
        left90_reset[s] = ~left90_fixed[s];
        left45_reset[s] = ~left45_fixed[s];
        straight45_reset[s] = ~straight45_fixed[s];
    }
}

void build_leapers() {
    for (int s = 0; s < 64; ++s) {
        attack_knight[s] = attack_king[s] = 0;
        for (int offset : JUMP) {
            int t = s + offset;
            // The file test rejects jumps that wrap round the edge: from h1 (7) an offset of 10
            // lands on 17, which is b3, six files away.
            if (t >= 0 && t <= 63 && abs(file_of(t) - file_of(s)) <= 2 && abs(rank_of(t) - rank_of(s)) <= 2)
                attack_knight[s] |= bit(t);
        }
        for (int t = 0; t < 64; ++t) {
            // The larger of the two differences is the number of king steps, so 1 means a
            // neighbour.
            int distance = std::max(abs(file_of(t) - file_of(s)), abs(rank_of(t) - rank_of(s)));
            if (distance == 1) attack_king[s] |= bit(t);
        }
    }
}

// The colour-relative pawn tables: built once for White's view, mirrored by rank for Black.
template <Color Us>
void build_pawn_tables() {
    using T = colour_traits<Us>;
    auto& attack_pawn = Us == White ? attack_pawn_white : attack_pawn_black;
    auto& infront = Us == White ? infront_white : infront_black;
    auto& not_infront = Us == White ? not_infront_white : not_infront_black;
    auto& file_open = Us == White ? file_open_white : file_open_black;
    auto& pawn_free = Us == White ? pawn_free_white : pawn_free_black;
    auto& pawn_protected = Us == White ? pawn_protected_white : pawn_protected_black;
    auto& quadrant_them_to_move_us = Us == White ? quadrant_black_move_white : quadrant_white_move_black;
    auto& quadrant_them_to_move_them = Us == White ? quadrant_black_move_black : quadrant_white_move_white;
    auto& guide = Us == White ? white_guide : black_guide;
    // Sets are built as White sees them and turned back for Black on storing. Since flip undoes
    // itself, the one function serves both ways.
    auto relative = [](bitboard b) { return Us == White ? b : flip(b); };

    for (int r = 0; r < 8; ++r) {
        bitboard above = 0;
        for (int x = T::relative_rank(r) + 1; x < 8; ++x) above |= pile_rank[x];
        infront[r] = relative(above);
        not_infront[r] = ~infront[r];
    }
    for (int s = 0; s < 64; ++s) {
        int w = T::relative_square(s), f = file_of(w), r = rank_of(w);  // w: the square seen from White's side
        // Read from file_isolated, so build_file_masks() must have run.
        bitboard neighbours = file_isolated[f];
        bitboard above = 0, up_to_here = 0;
        for (int x = r + 1; x < 8; ++x) above |= pile_rank[x];
        for (int x = 0; x <= r; ++x) up_to_here |= pile_rank[x];
        bitboard attackers = 0;
        // These are the squares a pawn attacks from, not those it attacks: for White and e4 (28)
        // they are d3 (19) and f3 (21). The file tests prevent wrapping round the edge.
        if (r > 0 && f > 0) attackers |= bit(w - 9);
        if (r > 0 && f < 7) attackers |= bit(w - 7);
        attack_pawn[s] = relative(attackers);
        file_open[s] = relative(pile_file[f] & above);
        pawn_free[s] = relative((pile_file[f] | neighbours) & above);
        // Neighbouring files on the pawn's own rank and behind it, where file_open and pawn_free
        // look only ahead.
        pawn_protected[s] = relative(neighbours & up_to_here);

        // A pawn on its second rank may step twice, so it races as if on the third.
        int steps = r == 1 ? 5 : 7 - r;
        bitboard outside = 0, outside_late = 0;
        for (int v = 0; v < 64; ++v) {
            // King steps from v to the promotion square on the pawn's file, with other pieces
            // ignored.
            int distance = std::max(abs(file_of(v) - f), 7 - rank_of(v));
            if (steps < distance) outside |= bit(v);
            // The late set gives the king one more step, so it is contained in the other. For a
            // White pawn on a5 with 3 steps to go, a king on e8 (distance 4) is only in the first
            // set, and one on f8 (distance 5) is in both.
            if (steps < distance - 1) outside_late |= bit(v);
        }
        quadrant_them_to_move_us[s] = relative(outside);
        quadrant_them_to_move_them[s] = relative(outside_late);

        // On the edge files the pawn's own file is left out, so the zone there is the single
        // neighbouring file.
        bitboard zone = f == 0 || f == 7 ? neighbours : pile_file[f] | neighbours;
        // From the relative sixth rank on the target covers the last two ranks, from the fifth
        // only the seventh, and below that it is empty. For White, e5 gives d7, e7 and f7, and a5
        // gives b7.
        bitboard target = r >= 5 ? zone & (pile_rank[6] | pile_rank[7]) : r == 4 ? zone & pile_rank[6] : 0;
        guide[s] = relative(target);
    }
}

void build_file_masks() {
    for (int f = 0; f < 8; ++f) {
        // An edge file has one neighbour: the a-file gives only the b-file.
        file_isolated[f] = (f > 0 ? pile_file[f - 1] : 0) | (f < 7 ? pile_file[f + 1] : 0);
        files_lefts[f] = files_straights[f] = 0;
        for (int x = 0; x < f; ++x) files_lefts[f] |= pile_file[x];
        for (int x = f + 1; x < 8; ++x) files_straights[f] |= pile_file[x];
    }
    for (int s = 0; s < 64; ++s) {
        int f = file_of(s), r = rank_of(s);
        pawn_connected[s] = 0;
        // Ranks beyond the board are skipped, so near the edge the window of five ranks shrinks.
        for (int x = r - 2; x <= r + 2; ++x)
            if (x >= 0 && x < 8) pawn_connected[s] |= file_isolated[f] & pile_rank[x];
        DOUBLE_[s] = pile_file[f] & ~bit(s);
        // The file test stops a wrap to the rank below: a2 (8) minus 2 would be g1.
        west_2[s] = f >= 2 ? bit(s - 2) : 0;
        // Follows the two diagonals towards the farther side edge: leftwards from files e to h,
        // rightwards from a to d.
        diagonal_length[s] = f >= 4 ? ray(s, -1, 1) | ray(s, -1, -1) : ray(s, 1, 1) | ray(s, 1, -1);
    }
}

void build_rank_lines() {
    for (int s = 0; s < 64; ++s)
        for (int k = 0; k < 64; ++k) {
            // Undoes the dropped edge bit, so bit x stands for file x again. For a1 and k = 2 the
            // occupancy is 4, a piece on c1, and the reach becomes b1 and c1.
            int occupancy = k << 1, f = file_of(s);
            bitboard reach = 0;
            for (int x = f + 1; x < 8; ++x) {
                // The blocker's square is added before the break, so the reach includes the first
                // piece met, whatever its colour.
                reach |= bit(x);
                if (occupancy & (1 << x)) break;
            }
            for (int x = f - 1; x >= 0; --x) {
                reach |= bit(x);
                if (occupancy & (1 << x)) break;
            }
            line_obscured[direction_rank][s][k] = reach << (8 * rank_of(s));
        }
}

// A file is a rank of the left90 rotation: reuse the rank lines and carry each square back.
void build_file_lines() {
    for (int s = 0; s < 64; ++s)
        for (int k = 0; k < 64; ++k) {
            // Needs the rank lines already built. The same k fits because attack_rook reads a file
            // out of occupied_left90 in this layout. For e4 (28) the rotated position is 36.
            bitboard rotated = line_obscured[direction_rank][left90[s]][k], reach = 0;
            for (int q = 0; q < 64; ++q)
                if (rotated & bit(q)) reach |= bit(left09[q]);
            line_obscured[direction_file][s][k] = reach;
        }
}

void build_diagonal_lines(int direction, const int32_t (&square_of)[64]) {
    for (int p = 0; p < 64; ++p)
        for (int k = 0; k < 64; ++k) {
            // Bit q of the occupancy is place q of the run. For short runs the higher bits of k
            // belong to neighbouring runs; the loops stay inside LENGTH and never test them, so
            // each k still gives the right reach.
            int occupancy = k << 1, start = p - WHERE[p];
            bitboard reach = 0;
            for (int q = WHERE[p] + 1; q < LENGTH[p]; ++q) {
                reach |= bit(square_of[start + q]);
                if (occupancy & (1 << q)) break;
            }
            for (int q = WHERE[p] - 1; q >= 0; --q) {
                reach |= bit(square_of[start + q]);
                if (occupancy & (1 << q)) break;
            }
            // Worked out by rotated position but stored by real square, as the attack lookups
            // index it.
            line_obscured[direction][square_of[p]][k] = reach;
        }
}

void build_square_pairs() {
    for (int a = 0; a < 64; ++a) {
        diagonal[a] = ray(a, 1, 1) | ray(a, -1, -1) | ray(a, 1, -1) | ray(a, -1, 1);
        perpendicular[a] = ray(a, 1, 0) | ray(a, -1, 0) | ray(a, 0, 1) | ray(a, 0, -1);
        not_diagonal[a] = ~diagonal[a];
        not_perpendicular[a] = ~perpendicular[a];
        for (int b = 0; b < 64; ++b) {
            int line = line_between(a, b);
            index_line[a][b] = static_cast<uint8_t>(line);
            // Starts from the king's steps on an empty board, so squares held by its own men are
            // still included. The table depends on the two squares alone, not on the kind of piece
            // standing on b.
            bitboard evasion = attack_king[a];
            if (line != no_line) {
                // The square behind the king stays attacked through the king's own square.
                for (int sense : {1, -1}) {
                    int f = file_of(a) + sense * step_file[line], r = rank_of(a) + sense * step_rank[line];
                    if (on_board(f, r)) evasion &= ~bit(make_square(f, r));
                }
                // The loop above also removed the checker's square when it is adjacent; it is put
                // back so that the king can capture. With the king on e4 and the checker on e5, e3
                // stays out and e5 returns.
                if (attack_king[a] & bit(b)) evasion |= bit(b);
            }
            EVASION[a][b] = evasion;
            // Capturing on b is one way to answer the check, blocking between is the other.
            // Without a shared line, as with a knight, only the capture is left.
            INTERPOSITION[a][b] = bit(b) | (line != no_line ? between(a, b) : 0);
        }
    }
}

}  // namespace

// The order of calls matters. The run tables supply the inverse maps, LENGTH and WHERE to the file
// and diagonal lines, the file masks feed the pawn tables, the rank lines feed the file lines, and
// the leapers provide the king steps from which EVASION starts.
void pile_initialization() {
    build_run_tables();
    build_square_masks();
    build_leapers();
    build_file_masks();
    build_rank_lines();
    build_pawn_tables<White>();
    build_pawn_tables<Black>();
    build_file_lines();
    build_diagonal_lines(direction_diagonal, straight54);
    build_diagonal_lines(direction_anti_diagonal, left54);
    build_square_pairs();
    zobrist_init();
}

}  // namespace velkoro
