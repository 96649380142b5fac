// The C library's edge. A function or object of namespace rt declared RT_C has,
// in the images and the kit, the C name of its declaration, so that C programs
// and the compiler's own calls reach it; in the host builds it keeps its C++
// name in namespace rt, so that the same code links into the tests beside the
// host's C library. RT_C declares, never defines: the definition follows
// without it and keeps the linkage.
#pragma once

#if defined(RT_IMAGE_BUILD)
#define RT_C extern "C"
#else
#define RT_C extern
#endif
