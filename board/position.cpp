// The one position and its per-ply history.
#include "board/position.h"

namespace velkoro {

thread_local constinit position_record POSITION{};
thread_local constinit dynamic_record dynamic_initial[dynamic_capacity]{};
thread_local constinit dynamic_record* DYNAMIC = nullptr;
thread_local constinit uint64_t STACK[stack_capacity]{};
thread_local constinit int32_t stack_height{};

}  // namespace velkoro
