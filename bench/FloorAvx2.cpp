// Compiled with AVX2 and FMA where the wide kernels are built; called only where the processor
// has them.
#include "bench/Floor.h"

#if VEY_WIDE_FLOORS
#include "bench/FloorChains.h"

#include <immintrin.h>

namespace vey::bench
{
namespace
{
struct Avx2Ops
{
    using V = __m256d;
    static constexpr int lanes = 4;
    static V splat (double x) { return _mm256_set1_pd (x); }
    static V multiplyAdd (V acc, V x, V y) { return _mm256_fmadd_pd (acc, x, y); }
    static double first (V v) { return _mm256_cvtsd_f64 (v); }
};
} // namespace

// Twelve chains: a fused multiply-add takes four cycles and two issue per cycle, so eight hide its
// latency; twelve and the two constants fit the sixteen registers.
double avx2Floor (std::int64_t multiplyAdds) { return runChains<Avx2Ops, 12> (multiplyAdds); }
} // namespace vey::bench
#endif
