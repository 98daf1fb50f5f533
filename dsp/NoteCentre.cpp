#include "dsp/NoteCentre.h"

#include <algorithm>

namespace vey
{

double NoteCentre::centre() const noexcept
{
    // The latest readings, oldest first.
    const int n = std::min (count, kSpan);
    std::array<double, kSpan> v {};
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t> (i)] = values[static_cast<size_t> ((count - n + i) % kSpan)];

    double mean = 0.0;
    for (int i = 0; i < n; ++i)
        mean += v[static_cast<size_t> (i)];
    mean /= n;

    // Where they rise through their mean, in readings (a fraction between two).
    double first = -1.0, last = -1.0;
    for (int i = 1; i < n; ++i)
    {
        const double before = v[static_cast<size_t> (i - 1)], after = v[static_cast<size_t> (i)];
        if (before < mean && after >= mean)
        {
            last = (i - 1) + (mean - before) / (after - before);
            if (first < 0.0)
                first = last;
        }
    }
    if (! (last > first))
        return mean;

    // The area under the joined readings from the first rise to the last, over its length.
    const auto at = [&v] (double t)
    {
        const auto i = static_cast<int> (t);
        const double f = t - i;
        const double a = v[static_cast<size_t> (i)];
        return f > 0.0 ? a + f * (v[static_cast<size_t> (i + 1)] - a) : a;
    };
    double area = 0.0;
    for (double t = first; t < last;)
    {
        const double next = std::min (last, static_cast<double> (static_cast<int> (t) + 1));
        area += 0.5 * (at (t) + at (next)) * (next - t);
        t = next;
    }
    return area / (last - first);
}

} // namespace vey
