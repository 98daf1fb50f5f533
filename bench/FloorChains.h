#pragma once

// The floors' loop, shared by the files that compile it for their instruction sets (each
// instantiates it with its own vector operations, internal to that file).
#include <cstdint>

namespace vey::bench
{
namespace
{

/** Rounds of `Chains` independent multiply-adds, each chain feeding only itself, until at least
    `multiplyAdds` (counted per lane) have run. */
template <typename Ops, int Chains>
inline double runChains (std::int64_t multiplyAdds)
{
    using V = typename Ops::V;
    constexpr unsigned chains = Chains;
    V acc[chains];
    for (int c = 0; c < Chains; ++c)
        acc[c] = Ops::splat (1.0 + 0.001 * c);
    const V scale = Ops::splat (0.999999), step = Ops::splat (1e-9);

    const std::int64_t perRound = static_cast<std::int64_t> (Ops::lanes) * Chains;
    for (std::int64_t round = 0; round < (multiplyAdds + perRound - 1) / perRound; ++round)
        for (int c = 0; c < Chains; ++c)
            acc[c] = Ops::multiplyAdd (acc[c], scale, step);

    double sum = 0.0;
    for (int c = 0; c < Chains; ++c)
        sum += Ops::first (acc[c]);
    return sum;
}

} // namespace
} // namespace vey::bench
