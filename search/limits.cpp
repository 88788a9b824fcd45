// The wall clock the limits of a search are measured on.
#include "search/limits.h"

#include <ctime>

namespace velkoro {

int64_t clock_() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);  // immune to the clock being set
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

}  // namespace velkoro
