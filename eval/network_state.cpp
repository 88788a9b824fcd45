// Per-thread accumulators of the network, allocated when a thread first searches with it.
#include "eval/network_state.h"

#include <memory>

namespace velkoro {

bool network_active = false;
thread_local constinit network_accumulator* accumulators = nullptr;

namespace {
thread_local std::unique_ptr<network_accumulator[]> accumulator_storage;
}  // namespace

void network_refresh() {
    if (!accumulators) {
        accumulator_storage = std::make_unique<network_accumulator[]>(dynamic_capacity);
        accumulators = accumulator_storage.get();
    }
    accumulator_refresh(accumulator_here(), POSITION.board);
}

}  // namespace velkoro
