// The active parameter set and the switch between the two sets.
#include "search/parameters.h"

#include <algorithm>
#include <cmath>

#include "search/modern_parameters.h"

namespace velkoro {

search_parameters PARAMETERS = tuned_defaults;
search_parameters tuned_parameters = tuned_defaults;
int8_t LATE_REDUCTIONS[64][64];

namespace {
parameter_set selected = parameter_set_default;

void late_reductions_fill() {
    for (int d = 0; d < 64; ++d)
        for (int n = 0; n < 64; ++n) {
            const double r = d && n ? 200.0 * std::log(d) * std::log(n) / PARAMETERS.late_reduction_divisor : 0;
            LATE_REDUCTIONS[d][n] = static_cast<int8_t>(std::min(r, 100.0));
        }
}
// Filled before the first search, and again whenever a set or a value changes.
[[maybe_unused]] const bool late_reductions_ready = (late_reductions_fill(), true);
}  // namespace

void parameters_select(parameter_set set) {
    selected = set;
    parameters_changed();
}

parameter_set parameters_selected() { return selected; }

void parameters_changed() {
    PARAMETERS = selected == parameter_set::design ? design_parameters : tuned_parameters;
    modern_parameters_changed();
    late_reductions_fill();
}

}  // namespace velkoro
