#pragma once

#include <cstdint>

namespace palomir::trainer::design {

// A colour as 0xAARRGGBB in the low 32 bits of a 64-bit integer; upper bits zero.
using Argb = std::int64_t;

}  // namespace palomir::trainer::design
