// Characters of descriptor 0, read with read() and waited for with select().
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>

#include "protocol/input_source.h"

namespace velkoro {

size_t input_source_read(char* to, size_t room) {
    for (;;) {
        ssize_t got = read(0, to, room);
        if (got > 0) return static_cast<size_t>(got);
        if (got < 0 && errno == EINTR) continue;
        return 0;  // end of file, or an error that will not go away
    }
}

bool input_source_ready(int64_t microseconds) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(0, &readable);
    timeval wait{static_cast<time_t>(microseconds / 1000000), static_cast<suseconds_t>(microseconds % 1000000)};
    return select(1, &readable, nullptr, nullptr, &wait) > 0;
}

}  // namespace velkoro
