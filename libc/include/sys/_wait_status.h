/* The wait status macros that <sys/wait.h> and <stdlib.h> share: system's
   result. A command always ends by exiting (the firmware has no signals for
   it), so WIFEXITED holds for every status system returns but -1. */
#ifndef _SYS__WAIT_STATUS_H
#define _SYS__WAIT_STATUS_H

#define WEXITSTATUS(status) (((status) >> 8) & 0xFF)
#define WIFEXITED(status) (((status) & 0x7F) == 0)
#define WIFSIGNALED(status) (((status) & 0x7F) != 0 && ((status) & 0x7F) != 0x7F)
#define WTERMSIG(status) ((status) & 0x7F)
#define WIFSTOPPED(status) (((status) & 0xFF) == 0x7F)
#define WSTOPSIG(status) WEXITSTATUS(status)
#define WIFCONTINUED(status) 0

#endif
