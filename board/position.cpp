// The one position and its per-ply history.
#include "board/position.h"

namespace velkoro {

position_record POSITION;
dynamic_record dynamic_initial[dynamic_capacity];
dynamic_record* DYNAMIC = dynamic_initial;
uint64_t STACK[stack_capacity];
int32_t stack_height;

}  // namespace velkoro
