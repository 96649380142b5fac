/* <assert.h>: assert(expression) writes "Assertion failed: EXPRESSION,
   function NAME, file FILE, line N." on standard error and aborts when the
   expression is false; nothing when NDEBUG is defined where <assert.h> is
   included. Included again, it follows NDEBUG anew. */
#undef assert
#ifdef NDEBUG
#define assert(expression) ((void)0)
#else
#define assert(expression) \
  ((expression) ? (void)0 : __assert_fail(#expression, __FILE__, __LINE__, __func__))
#endif

#ifndef _ASSERT_H
#define _ASSERT_H

#ifdef __cplusplus
extern "C" {
#endif

__attribute__((__noreturn__)) void __assert_fail(const char *expression, const char *file,
                                                  unsigned int line, const char *function);

#ifdef __cplusplus
}
#endif

#if !defined(__cplusplus) && !defined(static_assert)
#define static_assert _Static_assert
#endif

#endif
