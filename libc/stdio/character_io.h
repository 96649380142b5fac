// Characters and lines on streams: the fgetc and fputc families, fgets,
// fputs, puts and ungetc (libc/stdio/character_io.cpp).
#pragma once

#include "base/c_names.h"
#include "libc/streams.h"

namespace rt {

// The next byte as an unsigned char, or EOF at the end of the file or on an
// error (the stream's indicator tells which, errno set on an error).
RT_C int fgetc(FILE* stream);
RT_C int getc(FILE* stream);
RT_C int getchar(void);
// At most n - 1 bytes up to and including a new line, then a terminator; null
// when nothing was read before the end of the file, or on an error.
RT_C char* fgets(char* __restrict s, int n, FILE* __restrict stream);
// Pushes c back for the next read; one byte is always taken after a read.
// c as an unsigned char, or EOF.
RT_C int ungetc(int c, FILE* stream);
// c as an unsigned char, or EOF with the error indicator and errno set.
RT_C int fputc(int c, FILE* stream);
RT_C int putc(int c, FILE* stream);
RT_C int putchar(int c);
// A non-negative number, or EOF. puts adds a new line.
RT_C int fputs(const char* __restrict s, FILE* __restrict stream);
RT_C int puts(const char* s);

}  // namespace rt
