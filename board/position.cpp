// A search thread's board: the position and its per-ply history.
#include "board/position.h"

#include <algorithm>

#include "eval/network_state.h"

namespace velkoro {

board_root board_state::root() const {
    board_root r;
    r.position = position;
    r.record = *current;
    r.accumulator = network_sums(*this);
    // stack_height is the index of the current key, not a count, hence the extra one.
    std::copy_n(stack, stack_height + 1, r.stack);
    r.stack_height = stack_height;
    return r;
}

void board_state::record_copy(int from, int to) {
    dynamic_initial[to] = dynamic_initial[from];
    // Only the current record's sums are brought up to date first; another record's are copied as
    // they stand.
    accumulators[to] = from == index_of(current) ? network_sums(*this) : accumulators[from];
}

void board_state::start_from(const board_root& r) {
    position = r.position;
    dynamic_initial[1] = r.record;
    accumulators[1] = r.accumulator;
    dynamic_initial[0] = dynamic_record{};
    // Blanks records 2 to 255; those above keep what they held.
    std::fill_n(dynamic_initial + 2, 254, dynamic_record{});
    current = dynamic_initial + 1;
    std::copy_n(r.stack, r.stack_height + 1, stack);
    stack_height = r.stack_height;
}

}  // namespace velkoro
