#pragma once

// The machine's own limit for the detector's arithmetic, per instruction set: a window's worth of
// multiply-adds with no loads and no dependence between them, so that each kernel's cost can be
// read as a multiple of what its instructions could do at best.
//
// Each floor runs independent chains of multiply-adds on data held in registers, enough chains to
// hide the instruction's latency, in that instruction set's widest form: fused on AVX2 and
// AVX-512, a multiply then an add on the portable and plain paths (which have no fused form).
#include <cstdint>

namespace vey::bench
{

/** Runs at least `multiplyAdds` double multiply-adds at full throughput; returns their result,
    which the caller must use (benchmark::DoNotOptimize). */
using Floor = double (*) (std::int64_t multiplyAdds);

double plainFloor (std::int64_t multiplyAdds);
double portableFloor (std::int64_t multiplyAdds);
double avx2Floor (std::int64_t multiplyAdds);   // only where the processor has AVX2 and FMA
double avx512Floor (std::int64_t multiplyAdds); // only where the processor has AVX-512

/** The floor of the kernel of that name in vey::correlation::availableKernels(). */
Floor floorFor (const char* kernelName);

} // namespace vey::bench
