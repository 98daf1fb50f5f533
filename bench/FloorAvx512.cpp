// Compiled with AVX-512 (foundation) where the wide kernels are built; called only where the
// processor has it.
#include "bench/Floor.h"

#if VEY_WIDE_FLOORS
#include "bench/FloorChains.h"

#include <immintrin.h>

namespace vey::bench
{
namespace
{
struct Avx512Ops
{
    using V = __m512d;
    static constexpr int lanes = 8;
    static V splat (double x) { return _mm512_set1_pd (x); }
    static V multiplyAdd (V acc, V x, V y) { return _mm512_fmadd_pd (acc, x, y); }
    static double first (V v) { return _mm512_cvtsd_f64 (v); }
};
} // namespace

// Sixteen chains: more than the eight that hide a fused multiply-add's latency at two per cycle,
// and far within the thirty-two registers.
double avx512Floor (std::int64_t multiplyAdds) { return runChains<Avx512Ops, 16> (multiplyAdds); }
} // namespace vey::bench
#endif
