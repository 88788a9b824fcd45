// The modern search's active parameters and the reduction table derived from them.
#include "search/modern_parameters.h"

#include <cmath>

namespace velkoro {

modern_parameters MODERN = modern_defaults;
int32_t MODERN_REDUCTIONS[64][64];

namespace {
void reductions_fill() {
    for (int d = 0; d < 64; ++d)
        for (int n = 0; n < 64; ++n) {
            const double plies =
                d && n ? MODERN.lmr_base / 100.0 + std::log(d) * std::log(n) * 100.0 / MODERN.lmr_divisor : 0.0;
            MODERN_REDUCTIONS[d][n] = static_cast<int32_t>(plies * 1024);
        }
}
[[maybe_unused]] const bool reductions_ready = (reductions_fill(), true);
}  // namespace

void modern_parameters_changed() { reductions_fill(); }

}  // namespace velkoro
