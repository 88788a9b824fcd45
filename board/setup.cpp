// Position set-up.
#include "board/setup.h"

namespace velkoro {

void bitboard_initialization() {}

}  // namespace velkoro
