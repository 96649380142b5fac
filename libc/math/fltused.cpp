// The linker's mark that an image computes with floating point: the compiler
// refers to it from every object that does, the math library's among them.
// Only an image that uses floating point links it in.
#if defined(RT_IMAGE_BUILD)
extern "C" constinit int _fltused = 0;
#endif
