// The position command.
#include "protocol/commands.h"

namespace velkoro {

void position(char*) {}

}  // namespace velkoro
