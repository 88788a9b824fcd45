// The network built into the binary: the file named by VELKORO_NETWORK_FILE, included by the assembler (or,
// for WebAssembly, by the compiler as a list of its bytes).
#include <cstdint>

#include "eval/network.h"

#ifndef VELKORO_NETWORK_FILE
#error "VELKORO_NETWORK_FILE names the network file to embed (the build sets it)"
#endif

#if defined(__wasm__)
// WebAssembly objects have no assembler include: the build writes the file's bytes out as a list.
#ifndef VELKORO_NETWORK_BYTES
#error "VELKORO_NETWORK_BYTES names the file's bytes as a list (the build writes it)"
#endif
namespace {
alignas(64) const uint8_t velkoro_embedded_network[] = {
#include VELKORO_NETWORK_BYTES
};
const uint8_t* const velkoro_embedded_network_end = velkoro_embedded_network + sizeof velkoro_embedded_network;
}  // namespace
#else
// Read-only data between two symbols; the loader copies it, so nothing reads it in place with vector loads.
asm(".section .rodata\n"
    ".balign 64\n"
    ".globl velkoro_embedded_network\n"
    ".type velkoro_embedded_network, @object\n"
    "velkoro_embedded_network:\n"
    ".incbin \"" VELKORO_NETWORK_FILE
    "\"\n"
    ".globl velkoro_embedded_network_end\n"
    "velkoro_embedded_network_end:\n"
    ".previous\n");

extern "C" const uint8_t velkoro_embedded_network[];
extern "C" const uint8_t velkoro_embedded_network_end[];
#endif

namespace velkoro {

bool network_load_embedded(std::string& error) {
    const auto size = static_cast<size_t>(velkoro_embedded_network_end - velkoro_embedded_network);
    return network_load(velkoro_embedded_network, size, error);
}

}  // namespace velkoro
