#pragma once

// Which kernels this build compiles, for the kernels' own source files. The build decides the
// wide kernels (dsp/CMakeLists.txt defines VEY_CORRELATION_WIDE_KERNELS where it gives their files
// the instruction-set flags); VEY_PLAIN_KERNEL builds the library with no vector code at all, as
// a compiler without vector extensions (MSVC) would.

#ifndef VEY_CORRELATION_WIDE_KERNELS
#define VEY_CORRELATION_WIDE_KERNELS 0
#endif

#if (defined(__GNUC__) || defined(__clang__)) && ! defined(VEY_PLAIN_KERNEL)
#define VEY_CORRELATION_VECTOR_EXTENSIONS 1
#else
#define VEY_CORRELATION_VECTOR_EXTENSIONS 0
#endif
