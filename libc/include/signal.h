/* <signal.h>: signals raised by the program itself. No signal arrives
   asynchronously: raise calls the handler, and abort raises SIGABRT first. */
#ifndef _SIGNAL_H
#define _SIGNAL_H

#ifdef __cplusplus
extern "C" {
#endif

typedef int sig_atomic_t;
typedef void (*__rt_signal_handler)(int);

#define SIG_DFL ((__rt_signal_handler)0)
#define SIG_IGN ((__rt_signal_handler)1)
#define SIG_ERR ((__rt_signal_handler)-1)

#define SIGINT 2
#define SIGILL 4
#define SIGABRT 6
#define SIGFPE 8
#define SIGSEGV 11
#define SIGTERM 15

/* The previous handler, or SIG_ERR with errno EINVAL for a number that is not
   one of the six. */
__rt_signal_handler signal(int number, __rt_signal_handler handler);
/* 0 once the handler has returned (or the signal is ignored); the default
   action ends the program with EFI_ABORTED. Nonzero for a number that is
   not one of the six. */
int raise(int number);

#ifdef __cplusplus
}
#endif

#endif
