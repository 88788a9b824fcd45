// Search interruption.
#include "protocol/polling.h"

namespace velkoro {

uint8_t jump_ok = 0;

void search_halt(int reason) {
    if (jump_ok) throw search_abort{reason};
}

}  // namespace velkoro
