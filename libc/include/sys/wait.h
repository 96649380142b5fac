/* <sys/wait.h>: reading the status that system returns. The firmware runs one
   program at a time, so there is no wait or waitpid. */
#ifndef _SYS_WAIT_H
#define _SYS_WAIT_H

#include <sys/_wait_status.h>
#include <sys/types.h>

#endif
