// Buffered line reader over the input source; the buffer is ours so a poll never misses a line already read.
#include "protocol/input.h"

#include <cstring>

#include "protocol/input_source.h"

namespace velkoro {

namespace {

constexpr size_t piece_length = input_line_size - 1;  // 65535 characters
constexpr size_t buffer_size = 2 * input_line_size;

char buffer[buffer_size];
size_t buffer_start = 0;  // first unread character
size_t buffer_end = 0;    // one past the last buffered character
bool end_of_input = false;

size_t buffered() { return buffer_end - buffer_start; }

// Lines from DOS-style senders end in a carriage return before the line feed.
bool line_end_is_return(char c) { return c == '\r'; }

// Where the next line ends (its line feed), if it is within a piece's reach; else nullptr.
const char* next_line_feed() {
    size_t reach = buffered() < piece_length ? buffered() : piece_length;
    return static_cast<const char*>(memchr(buffer + buffer_start, '\n', reach));
}

// One read from the source into the free room; records end of input.
void fill() {
    if (buffer_start > 0) {
        memmove(buffer, buffer + buffer_start, buffered());
        buffer_end -= buffer_start;
        buffer_start = 0;
    }
    size_t got = input_source_read(buffer + buffer_end, buffer_size - buffer_end);
    buffer_end += got;
    if (got == 0) end_of_input = true;
}

void hand_out(char* line, size_t length, size_t consumed) {
    memcpy(line, buffer + buffer_start, length);
    line[length] = '\0';
    buffer_start += consumed;
}

// A whole line, a full piece, or the end of input: read_line can answer without waiting.
bool line_ready() { return next_line_feed() != nullptr || buffered() >= piece_length || end_of_input; }

}  // namespace

bool read_line(char* line) {
    for (;;) {
        if (const char* feed = next_line_feed()) {
            size_t length = static_cast<size_t>(feed - (buffer + buffer_start));
            size_t kept = length;
            if (kept > 0 && line_end_is_return(buffer[buffer_start + kept - 1])) --kept;
            hand_out(line, kept, length + 1);
            return true;
        }
        if (buffered() >= piece_length) {
            hand_out(line, piece_length - 1, piece_length);  // the piece's last character goes like a line feed
            return true;
        }
        if (end_of_input) {
            if (buffered() == 0) return false;
            hand_out(line, buffered(), buffered());  // a last line without its line feed
            return true;
        }
        fill();
    }
}

bool input_waiting(int64_t microseconds) {
    if (line_ready()) return true;
    if (!input_source_ready(microseconds)) return false;
    fill();  // does not block: the source is ready, and a part of a line waits here for the rest
    return line_ready();
}

bool input_exhausted() { return end_of_input && buffered() == 0; }

}  // namespace velkoro
