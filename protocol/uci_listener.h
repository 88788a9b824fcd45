// The search's listener for a UCI interface: input read and dispatched between nodes, and the reports.
#pragma once

namespace velkoro {

// Makes the UCI listener the one the search reports to.
void uci_listener_install();

// 1 when standard input has something to read now; never waits.
int question_input();

}  // namespace velkoro
