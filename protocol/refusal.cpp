// The one line that tells the interface what was refused and what stays.
#include "protocol/refusal.h"

#include <cstdarg>
#include <cstdio>

namespace velkoro {

namespace {

constexpr size_t shown_length = 40;  // a FEN field, a move, a value: more is noise

}  // namespace

std::string shown(const char* text) {
    std::string word;
    bool plain = *text != '\0';
    size_t length = 0;
    for (; text[length] && length < shown_length; ++length) {
        const unsigned char c = static_cast<unsigned char>(text[length]);
        const bool printable = c > 0x20 && c < 0x7f;
        plain &= printable;
        word += printable || c == ' ' ? static_cast<char>(c) : '?';
    }
    if (text[length]) return "\"" + word + "...\"";
    return plain ? word : "\"" + word + "\"";
}

void refusal(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    printf("info string %s\n", text);
    fflush(stdout);
}

}  // namespace velkoro
