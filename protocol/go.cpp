// The go and ponderhit commands.
#include "protocol/commands.h"

namespace velkoro {

void go(char*) {}

void ponderhit() {}

}  // namespace velkoro
