// Which vector extensions the processor runs, for the kernels chosen at run
// time (x86 processors only).
#pragma once

namespace tobrino {

#if defined(__x86_64__) || defined(__i386__)
inline bool ProcessorRunsAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

// The AVX-512 extensions the kernels are compiled for: F, DQ, VL and BW.
inline bool ProcessorRunsAvx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
}
#endif

}  // namespace tobrino
