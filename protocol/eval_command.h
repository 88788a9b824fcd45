// The "eval" command: the evaluation of the current position with a breakdown, for users and testers.
#pragma once

namespace velkoro {

// Prints the terms and, as the last line, "info string eval <score>" (centipawns, side to move's view).
void eval_command();

}  // namespace velkoro
