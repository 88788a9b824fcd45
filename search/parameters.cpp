// The active parameter set and the switch between the two sets.
#include "search/parameters.h"

namespace velkoro {

search_parameters PARAMETERS = tuned_defaults;
search_parameters tuned_parameters = tuned_defaults;

namespace {
parameter_set selected = parameter_set::tuned;
}

void parameters_select(parameter_set set) {
    selected = set;
    parameters_changed();
}

parameter_set parameters_selected() { return selected; }

void parameters_changed() { PARAMETERS = selected == parameter_set::design ? design_parameters : tuned_parameters; }

}  // namespace velkoro
