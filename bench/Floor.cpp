#include "bench/Floor.h"

#include "bench/FloorChains.h"
#include "dsp/Correlation.h"

#include <cstring>

namespace vey::bench
{

namespace
{
// Twelve chains: a multiply and a dependent add take about eight cycles, and two of each issue
// per cycle; twelve accumulators and the two constants still fit SSE2's sixteen registers.
constexpr int kChains = 12;

struct PlainOps
{
    using V = double;
    static constexpr int lanes = 1;
    static V splat (double x) { return x; }
    static V multiplyAdd (V acc, V x, V y)
    {
        const V product = acc * x;
        return product + y;
    }
    static double first (V v) { return v; }
};

#if defined(__GNUC__) || defined(__clang__)
struct PortableOps
{
    typedef double V __attribute__ ((vector_size (2 * sizeof (double))));
    static constexpr int lanes = 2;
    static V splat (double x) { return V { x, x }; }
    static V multiplyAdd (V acc, V x, V y)
    {
        const V product = acc * x;
        return product + y;
    }
    static double first (V v) { return v[0]; }
};
#else
using PortableOps = PlainOps;
#endif
} // namespace

double plainFloor (std::int64_t multiplyAdds) { return runChains<PlainOps, kChains> (multiplyAdds); }
double portableFloor (std::int64_t multiplyAdds) { return runChains<PortableOps, kChains> (multiplyAdds); }

Floor floorFor (const char* kernelName)
{
    if (std::strcmp (kernelName, "avx512") == 0)
        return avx512Floor;
    if (std::strcmp (kernelName, "avx2") == 0)
        return avx2Floor;
    if (std::strcmp (kernelName, "portable") == 0)
        return portableFloor;
    return plainFloor;
}

#if ! VEY_WIDE_FLOORS
// Where the wide kernels are not built, neither are their floors; they are never asked for.
double avx2Floor (std::int64_t multiplyAdds) { return portableFloor (multiplyAdds); }
double avx512Floor (std::int64_t multiplyAdds) { return portableFloor (multiplyAdds); }
#endif

} // namespace vey::bench
