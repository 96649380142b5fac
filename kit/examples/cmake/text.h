/* Text on a descriptor, for the two programs of this example. */
#ifndef TEXT_H
#define TEXT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

size_t text_length(const char *text);
void text_write(int fd, const char *text);
void text_write_number(int fd, unsigned int value);

#ifdef __cplusplus
}
#endif

#endif
