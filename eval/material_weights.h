// The word each piece adds to the material field: its signature weight above bit 8, its phase weight below.
#pragma once

#include <cstdint>

namespace velkoro {

// Indexed by piece code. Kings and the empty codes weigh nothing.
inline constexpr uint32_t value_material_[16] = {
    0, 0x144000, 0x24001, 0, 0x2401, 0x4801,  0x403, 0x106,  // White
    0, 0xB64000, 0x6C001, 0, 0x9001, 0x12001, 0xC03, 0x206,  // Black
};

// Bit 31 of the material field: the signature no longer describes the position.
constexpr uint32_t material_outside_table = 0x80000000u;

static_assert((value_material_[1] >> 8) == 5184 && (value_material_[9] >> 8) == 46656);
static_assert((value_material_[2] >> 8) == 576 && (value_material_[10] >> 8) == 1728);
static_assert((value_material_[4] >> 8) == 36 && (value_material_[12] >> 8) == 144);
static_assert((value_material_[5] >> 8) == 72 && (value_material_[13] >> 8) == 288);
static_assert((value_material_[6] >> 8) == 4 && (value_material_[14] >> 8) == 12);
static_assert((value_material_[7] >> 8) == 1 && (value_material_[15] >> 8) == 2);

}  // namespace velkoro
