// The engine's one search group: its shared tables and helpers, and the protocol thread's own worker.
#include "protocol/engine.h"

#include <memory>

namespace velkoro {

namespace {

struct engine_objects {
    search_shared shared;
    std::unique_ptr<search_worker> worker = worker_for(shared);
};

engine_objects& engine() {
    static engine_objects objects;
    return objects;
}

}  // namespace

search_shared& engine_shared() { return engine().shared; }
search_worker& engine_worker() { return *engine().worker; }

}  // namespace velkoro
