// The commands the dispatcher hands on: go, position and ponderhit.
#pragma once

namespace velkoro {

void go(char* line);        // the whole "go" line
void position(char* text);  // the text after "position "
void ponderhit();

}  // namespace velkoro
