// What the engine says about itself: its name and authors in the uci block, the rest in the start-up banner.
#pragma once

namespace velkoro {

#ifndef VELKORO_VERSION
#define VELKORO_VERSION "dev"
#endif

inline constexpr const char* velkoro_version = VELKORO_VERSION;
#if defined(__wasm__)
inline constexpr const char* velkoro_architecture = "wasm32";
#else
inline constexpr const char* velkoro_architecture = "x86_64";
#endif
inline constexpr const char* velkoro_authors = "the Velkoro developers";
inline constexpr const char* velkoro_rights_holder = "the Velkoro project";
inline constexpr const char* velkoro_date = "December 2026";
inline constexpr const char* velkoro_owners = "free to use, study and share";
inline constexpr const char* velkoro_license = "GPL-3.0-or-later";
inline constexpr const char* velkoro_dedication = "to everyone who plays, analyses and tests";

}  // namespace velkoro
