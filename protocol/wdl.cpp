// The win-draw-loss model: with s the score and m the material over that of the start position, the side to
// move wins with sigmoid((s - a(m)) / b(m)) and loses with sigmoid((-s - a(m)) / b(m)). a and b are cubics
// fitted by tools/network/fit_wdl.py (maximum likelihood) on 776192 positions of self-play at 5000 nodes
// with the network: few men need a large score to win, a full board a small one.
#include "protocol/wdl.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "board/position.h"
#include "search/units.h"

namespace velkoro {

bool show_wdl = false;

namespace {

constexpr double a_cubic[4] = {-1516.4142, 3181.7194, -2175.9288, 564.5408};
constexpr double b_cubic[4] = {-522.6874, 1015.4985, -578.4100, 167.2575};
constexpr double start_material = 78.0;

double cubic(const double (&c)[4], double m) { return ((c[0] * m + c[1]) * m + c[2]) * m + c[3]; }

double sigmoid(double x) { return 1 / (1 + std::exp(-x)); }

}  // namespace

wdl_rates wdl_of(int32_t score, int material) {
    if (score >= score_mate_zone) return {1000, 0, 0};
    if (score <= -score_mate_zone) return {0, 0, 1000};
    const double m = std::clamp(material, 0, 78) / start_material;
    const double a = std::max(cubic(a_cubic, m), 0.0), b = std::max(cubic(b_cubic, m), 1.0);
    const int win = static_cast<int>(std::lround(1000 * sigmoid((score - a) / b)));
    const int loss = static_cast<int>(std::lround(1000 * sigmoid((-score - a) / b)));
    wdl_rates rates{win, 1000 - win - loss, loss};
    if (rates.draw < 0) {  // both rounded up with no draw left
        (rates.win > rates.loss ? rates.win : rates.loss) += rates.draw;
        rates.draw = 0;
    }
    return rates;
}

wdl_rates wdl_certain(int outcome) {
    return outcome > 0 ? wdl_rates{1000, 0, 0} : outcome < 0 ? wdl_rates{0, 0, 1000} : wdl_rates{0, 1000, 0};
}

int board_material(const position_record& p) {
    const bitboard* b = p.bitboard;
    auto count = [&](int white_code) { return std::popcount(b[white_code]) + std::popcount(b[white_code + 8]); };
    return count(white_pawn) + 3 * (count(white_knight) + count(white_bishop_light) + count(white_bishop_dark)) +
           5 * count(white_rook) + 9 * count(white_queen);
}

}  // namespace velkoro
