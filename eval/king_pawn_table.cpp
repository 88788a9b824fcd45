// Retrograde analysis of king and pawn against king into the two result tables.
#include "eval/king_pawn_table.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace velkoro {

uint8_t Korvel_white[king_pawn_table_size];
uint8_t Korvel_black[king_pawn_table_size];

namespace {

using squares = uint64_t;

// Local geometry: the generator runs before anything else needs it and must not depend on start-up order.
struct ending_geometry {
    squares king[64];
    squares pawn_attack[64];  // squares a White pawn attacks
    constexpr ending_geometry() : king(), pawn_attack() {
        for (int s = 0; s < 64; ++s) {
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    const int f = (s & 7) + df, r = (s >> 3) + dr;
                    if ((df || dr) && f >= 0 && f < 8 && r >= 0 && r < 8) king[s] |= squares{1} << (r * 8 + f);
                }
            if (s < 56 && (s & 7) > 0) pawn_attack[s] |= squares{1} << (s + 7);
            if (s < 56 && (s & 7) < 7) pawn_attack[s] |= squares{1} << (s + 9);
        }
    }
};
constexpr ending_geometry geometry;

constexpr squares bit(int s) { return squares{1} << s; }

// Slider attacks of a queen (or rook) on q with only the White king on a as a blocker; the Black king never
// blocks, so the square behind it along a line stays attacked.
squares slider_attack(int q, int a, bool diagonals) {
    static constexpr int steps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    squares attack = 0;
    for (int d = 0; d < (diagonals ? 8 : 4); ++d) {
        int f = (q & 7) + steps[d][0], r = (q >> 3) + steps[d][1];
        while (f >= 0 && f < 8 && r >= 0 && r < 8) {
            attack |= bit(r * 8 + f);
            if (r * 8 + f == a) break;
            f += steps[d][0];
            r += steps[d][1];
        }
    }
    return attack;
}

// The pawn promotes on q with the defender to move: a win unless the new piece falls or it is stalemate.
bool promotion_wins(int a, int d, int q) {
    if ((geometry.king[d] & bit(q)) && !(geometry.king[a] & bit(q))) return false;
    for (bool queen : {true, false}) {
        const squares attacked = slider_attack(q, a, queen) | geometry.king[a];
        const squares flight = geometry.king[d] & ~attacked;
        if (flight || (attacked & bit(d))) return true;  // the defender can move, or it is mate
    }
    return false;
}

// Position index: attacker, defender and pawn squares; one array per side to move.
constexpr int position_index(int a, int d, int p) { return (a * 64 + d) * 64 + p; }
constexpr int position_count = 64 * 64 * 64;

enum : uint8_t { undecided = 0, won = 1, impossible = 2 };

struct solver {
    uint8_t attacker_to_move[position_count];
    uint8_t defender_to_move[position_count];

    static bool placeable(int a, int d, int p) {
        return a != d && a != p && d != p && p >= 8 && p < 56 && !(geometry.king[a] & bit(d));
    }

    void classify() {
        for (int a = 0; a < 64; ++a)
            for (int d = 0; d < 64; ++d)
                for (int p = 0; p < 64; ++p) {
                    const int i = position_index(a, d, p);
                    const bool ok = placeable(a, d, p);
                    // With the attacker to move the defender may not stand in the pawn's check.
                    attacker_to_move[i] = ok && !(geometry.pawn_attack[p] & bit(d)) ? undecided : impossible;
                    defender_to_move[i] = ok ? undecided : impossible;
                }
    }

    bool attacker_wins(int a, int d, int p) const {
        const int push = p + 8;
        if (push != a && push != d) {
            if (push >= 56) {
                if (promotion_wins(a, d, push)) return true;
            } else {
                if (defender_to_move[position_index(a, d, push)] == won) return true;
                if (p < 16 && p + 16 != a && p + 16 != d && defender_to_move[position_index(a, d, p + 16)] == won)
                    return true;
            }
        }
        for (squares to = geometry.king[a] & ~geometry.king[d] & ~bit(p); to; to &= to - 1)
            if (defender_to_move[position_index(std::countr_zero(to), d, p)] == won) return true;
        return false;
    }

    bool defender_loses(int a, int d, int p) const {
        const squares guarded = geometry.king[a] | geometry.pawn_attack[p];
        const squares to = geometry.king[d] & ~guarded;
        if (!to) return (geometry.pawn_attack[p] & bit(d)) != 0;  // mate, else stalemate
        if (to & bit(p)) return false;                            // takes the undefended pawn
        for (squares t = to; t; t &= t - 1)
            if (attacker_to_move[position_index(a, std::countr_zero(t), p)] != won) return false;
        return true;
    }

    // Wins only ever get added, so sweeping until nothing changes reaches the exact set of won positions.
    // Each sweep visits only the positions still undecided on either side.
    void solve(int* open) {
        classify();
        int count = 0;
        // Results flow back from the promotion: the most advanced pawns first makes the sweeps few.
        for (int p = 55; p >= 8; --p)
            for (int ad = 0; ad < 64 * 64; ++ad) {
                const int i = ad * 64 + p;
                if (attacker_to_move[i] == undecided || defender_to_move[i] == undecided) open[count++] = i;
            }
        for (bool changed = true; changed;) {
            changed = false;
            int kept = 0;
            for (int k = 0; k < count; ++k) {
                const int i = open[k], a = i >> 12, d = (i >> 6) & 63, p = i & 63;
                if (defender_to_move[i] == undecided && defender_loses(a, d, p)) {
                    defender_to_move[i] = won;
                    changed = true;
                }
                if (attacker_to_move[i] == undecided && attacker_wins(a, d, p)) {
                    attacker_to_move[i] = won;
                    changed = true;
                }
                if (attacker_to_move[i] == undecided || defender_to_move[i] == undecided) open[kept++] = i;
            }
            count = kept;
        }
    }
};

void pack(const uint8_t* results, uint8_t* table) {
    memset(table, 0, king_pawn_table_size);
    for (int a = 0; a < 64; ++a)
        for (int d = 0; d < 64; ++d)
            for (int p = 8; p < 56; ++p)
                if (results[position_index(a, d, p)] == won)
                    table[a * 384 + d * 6 + (p >> 3) - 1] |= static_cast<uint8_t>(1u << (p & 7));
}

}  // namespace

void king_pawn_initialization() {
    // About 1.5 MB of working state, needed once.
    auto* work = static_cast<solver*>(malloc(sizeof(solver)));
    auto* open = static_cast<int*>(malloc(position_count * sizeof(int)));
    if (!work || !open) abort();
    work->solve(open);
    free(open);
    pack(work->attacker_to_move, Korvel_white);
    pack(work->defender_to_move, Korvel_black);
    free(work);
}

}  // namespace velkoro
