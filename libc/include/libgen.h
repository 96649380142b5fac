/* <libgen.h>: the parts of a file name. Both '/' and '\' separate names, as
   the shell takes either; a leading mapping name ("fs0:") stays with its
   root: dirname("fs0:\\efi") is "fs0:\\", dirname("fs0:efi") is "fs0:". */
#ifndef _LIBGEN_H
#define _LIBGEN_H

#ifdef __cplusplus
extern "C" {
#endif

/* Both may write into path and may return a static string. */
char *basename(char *path);
char *dirname(char *path);

#ifdef __cplusplus
}
#endif

#endif
