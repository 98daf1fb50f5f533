#pragma once

namespace vey::correlation
{

/** Computes, for every lag from minLag to maxLag inclusive, the sum over i of
    window[i] * window[i + lag] for i = 0 .. size - 1 - lag, into correlations[lag - minLag].

    Every sum runs in increasing i from 0.0, each product rounded to double before it is added,
    exactly as a plain loop would: the kernels differ only in how many lags they run at once,
    never in the order within a lag, so all of them give the same bits. The window holds floats
    widened to double, so every product is exact and a fused multiply-add rounds like a multiply
    followed by an add. Requires 0 < minLag <= maxLag < size.
*/
using Kernel = void (*) (const double* window, int size, int minLag, int maxLag, double* correlations);

/** Runs on any processor: eighteen lags at a time in the compiler's generic two-lane vectors. */
void portable (const double* window, int size, int minLag, int maxLag, double* correlations);

/** x86-64 with AVX2 and FMA: thirty-six lags at a time. Only call it where avx2Available(). */
void avx2 (const double* window, int size, int minLag, int maxLag, double* correlations);

/** x86-64 with AVX-512: sixty-four lags at a time. Only call it where avx512Available(). */
void avx512 (const double* window, int size, int minLag, int maxLag, double* correlations);

bool avx2Available();
bool avx512Available();

/** The fastest kernel this processor runs, chosen once when the library loads. */
Kernel fastest();

} // namespace vey::correlation
