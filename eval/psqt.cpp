// Construction of the piece-square table from per-rank, per-file and per-diagonal components.
#include "eval/psqt.h"

#include <cstdlib>

namespace velkoro {

packed_score static_value[16][64];

namespace {

using row = int[8];

constexpr row PF = {-20, -8, -2, 5, 5, -2, -8, -20}, PR = {0, -3, -2, -1, 1, 2, 3, 0};
constexpr row EF = {-4, -6, -8, -10, -10, -8, -6, -4}, ER = {0, -3, -3, -2, -1, 0, 2, 0};
constexpr row NR = {-32, -10, 6, 15, 21, 19, 10, -11}, NF = {-26, -10, 1, 5, 5, 1, -10, -26};
constexpr row NRE = {-10, -5, -2, 1, 3, 5, 2, -3}, NFE = {-4, -1, 2, 4, 4, 2, -1, -4};
constexpr row ND = {2, 1, 0, -1, -2, -4, -7, -10};
constexpr row BD = {10, 5, 1, -3, -5, -7, -8, -12}, BDE = {3, 2, 0, 0, -2, -2, -3, -3};
constexpr row RF = {-4, 0, 4, 8, 8, 4, 0, -4}, RR = {0, 0, 0, 0, 1, 1, 1, -2};
constexpr row QL = {-2, 0, 1, 2, 2, 1, 0, -2}, QD = {3, 2, 1, 0, -2, -4, -7, -10};
constexpr row QDE = {1, 0, -1, -3, -4, -6, -8, -12};
constexpr row KR = {4, 1, -2, -5, -10, -15, -25, -35}, KF = {40, 45, 15, -5, -5, 15, 45, 40};
constexpr row KRE = {-30, -5, 0, 5, 10, 5, 0, -10}, KFE = {-15, 0, 10, 15, 15, 10, 0, -15};
constexpr row KD = {2, 0, -2, -5, -8, -12, -20, -30};

packed_score white_entry(int code, int s) {
    int r = rank_of(s), f = file_of(s);
    int d1 = abs(f - r), d2 = abs(f + r - 7);  // distances from the two long diagonals
    int back = r == 0 ? -5 : 0;                // undeveloped bishops and queens
    switch (code) {
        case white_pawn:
            if (r == 0 || r == 7) return 0;
            return packed(PF[f] + PR[r], EF[f] + ER[r]);
        case white_knight: {
            // A knight in a far corner is nearly trapped in the opening.
            int opening = (s == 56 || s == 63) ? -120 : NR[r] + NF[f];
            return packed(opening, NRE[r] + NFE[f] + ND[d1] + ND[d2]);
        }
        case white_bishop_light:
        case white_bishop_dark:
            return packed(back + BD[d1] + BD[d2], BDE[d1] + BDE[d2]);
        case white_rook:
            return packed(RF[f], RR[r]);
        case white_queen:
            return packed(back + QL[r] + QL[f] + QD[d1] + QD[d2], QL[r] + QL[f] + QDE[d1] + QDE[d2]);
        case white_king:
            return packed(KR[r] + KF[f], KRE[r] + KFE[f] + KD[d1] + KD[d2]);
        default:
            return 0;
    }
}

}  // namespace

void static_initialization() {
    for (int s = 0; s < 64; ++s) static_value[0][s] = static_value[8][s] = 0;
    for (int code = 1; code < 8; ++code)
        for (int s = 0; s < 64; ++s) static_value[code][s] = white_entry(code, s);
    // Every White row is symmetric between the files, so the 180-degree turn is the rank mirror.
    for (int code = 1; code < 8; ++code)
        for (int s = 0; s < 64; ++s) static_value[code + 8][s] = -static_value[code][63 - s];
}

}  // namespace velkoro
