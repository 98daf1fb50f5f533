#pragma once

// Bit-for-bit comparison of floating-point values, where "equal" would let -0 match 0 and NaN
// match nothing.
#include <cstdint>
#include <cstring>

namespace vey::test
{

inline std::uint32_t bitsOf (float f)
{
    std::uint32_t bits;
    std::memcpy (&bits, &f, sizeof bits);
    return bits;
}

inline std::uint64_t bitsOf (double d)
{
    std::uint64_t bits;
    std::memcpy (&bits, &d, sizeof bits);
    return bits;
}

template <typename T>
bool sameBits (T a, T b)
{
    return bitsOf (a) == bitsOf (b);
}

} // namespace vey::test
