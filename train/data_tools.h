// The data commands of velkoro-train: older record files into a game file, a game file into records, and what a
// file holds.
#pragma once

namespace velkoro::train {

// "convert FILE [FILE ...] --out GAMES": record files (or game files) into one game file, in the order given.
int convert_command(int argc, char** argv);
// "expand GAMES --out RECORDS": the training positions of a game file as 32-byte records.
int expand_command(int argc, char** argv);
// "info FILE [FILE ...]": each file's format, games, positions and bytes a position, and a torn tail.
int info_command(int argc, char** argv);

}  // namespace velkoro::train
