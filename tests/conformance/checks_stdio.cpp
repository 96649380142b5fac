// The stream calls: writing across the buffer and past it, reading back,
// update and append streams, push-back, lines, the errors and a temporary file.
#include "libc/stdio/block_io.h"
#include "libc/stdio/character_io.h"
#include "libc/stdio/fopen.h"
#include "libc/stdio/fprintf.h"
#include "libc/stdio/getline.h"
#include "libc/stdio/positioning.h"
#include "libc/stdio/stream_state.h"
#include "libc/stdlib/malloc.h"
#include "tests/conformance/checks.h"
#include "tests/conformance/report.h"
#include "tests/conformance/volume.h"

namespace conformance {

namespace {

constexpr UINTN BlockSize = 3000;

// The letters repeat every 26 bytes, so a block read back shifted by a few bytes does not compare
// equal.
UINT8 BlockByte(UINTN Index) { return static_cast<UINT8>('A' + Index % 26); }

// 1500 bytes through the buffer, a formatted number, a block larger than the
// buffer, then all of it read back.
void WriteAndReadBack() {
  Begin("stdio write-read");
  ClearErrors();
  FILE* Stream = fopen("st.txt", "w+");
  Token("open=%a", Stream != nullptr ? "yes" : "no");
  ErrorPair();
  if (Stream != nullptr) {
    static UINT8 Block[BlockSize];
    for (UINTN Index = 0; Index < BlockSize; ++Index) Block[Index] = BlockByte(Index);
    int Written = 0;
    // fputc returns the character it wrote, so only successful calls are counted and a full run
    // gives 1500.
    for (int Index = 0; Index < 1500; ++Index) Written += fputc('a', Stream) == 'a';
    Outcome("fputc", Written);
    // Gives "[00042]", which is 7 bytes. With the 1500 before it and the 3000 of the block after
    // it, ftell should report 4507.
    Outcome("fprintf", fprintf(Stream, "[%05d]", 42));
    Outcome("fwrite", INT64(fwrite(Block, 1, BlockSize, Stream)));
    Outcome("ftell", ftell(Stream));
    // A stream open for update needs a seek between writing and reading. Offset 1500 skips the
    // letters from fputc, so the formatted number comes first in Back.
    Outcome("fseek", fseek(Stream, 1500, SEEK_SET));
    static UINT8 Back[BlockSize + 16];
    // Asks for 3016 bytes where 7 + 3000 = 3007 are left, so the read runs into the end of the
    // file and feof has something to report.
    Outcome("fread", INT64(fread(Back, 1, sizeof Back, Stream)));
    BytesToken("head", Back, 7);
    bool Same = true;
    // The block starts at offset 7 in Back, behind the formatted number.
    for (UINTN Index = 0; Index < BlockSize; ++Index) Same = Same && Back[7 + Index] == Block[Index];
    Token("same=%a", Same ? "yes" : "no");
    Outcome("feof", feof(Stream));
    Outcome("fclose", fclose(Stream));
  }
  // st.txt stays on the volume after this check, because Errors opens it again and then removes
  // it.
  StateToken("st.txt");
  End();
}

// "a+": reads from anywhere, writes at the end; ungetc and getline.
void AppendUpdate() {
  Setup("make sa.txt", MakeFile("sa.txt", "line one\nline two\n", 18));
  Begin("stdio append-update");
  ClearErrors();
  FILE* Stream = fopen("sa.txt", "a+");
  Token("open=%a", Stream != nullptr ? "yes" : "no");
  if (Stream != nullptr) {
    Outcome("fgetc", fgetc(Stream));
    Outcome("fputs", fputs("three\n", Stream));
    // Offset 5 is the "o" of "one". After fgetc takes it and ungetc puts "O" in its place, ftell
    // should be back at 5.
    Outcome("fseek", fseek(Stream, 5, SEEK_SET));
    Outcome("fgetc", fgetc(Stream));
    Outcome("ungetc", ungetc('O', Stream));
    Outcome("ftell", ftell(Stream));
    // A null pointer and a size of 0 make getline allocate the buffer. The later calls reuse or
    // grow it, so it is freed once, after the last of them.
    char* Line = nullptr;
    size_t Size = 0;
    // Starts with the pushed-back character and so reads "One" and its newline, 4 bytes, though
    // the file still says "one". The next calls should give 9 for "line two", 6 for the appended
    // "three" and -1 at the end.
    Outcome("getline", getline(&Line, &Size, Stream));
    if (Line != nullptr) BytesToken("line", reinterpret_cast<UINT8*>(Line), 4);
    Outcome("getline", getline(&Line, &Size, Stream));
    Outcome("getline", getline(&Line, &Size, Stream));
    Outcome("getline", getline(&Line, &Size, Stream));
    Outcome("feof", feof(Stream));
    free(Line);
    Outcome("fclose", fclose(Stream));
  }
  StateToken("sa.txt");
  End();
  Setup("remove sa.txt", RemoveName("sa.txt"));
}

void Errors() {
  Begin("stdio errors");
  ClearErrors();
  Token("missing=%a", fopen("nothing.txt", "r") == nullptr ? "null" : "stream");
  ErrorPair();
  ClearErrors();
  // "x" refuses a file that exists, so this depends on the st.txt left by WriteAndReadBack.
  Token("exclusive=%a", fopen("st.txt", "wx") == nullptr ? "null" : "stream");
  ErrorPair();
  FILE* Stream = fopen("st.txt", "r");
  if (Stream != nullptr) {
    ClearErrors();
    // The stream is open for reading only, so the write must fail, and ferror then shows whether
    // the stream remembers it.
    Outcome("fputc", fputc('x', Stream));
    ErrorPair();
    Outcome("ferror", ferror(Stream));
    Outcome("fclose", fclose(Stream));
    ClearErrors();
    Outcome("closed-fgetc", fgetc(Stream));
    ErrorPair();
  }
  End();
  Setup("remove st.txt", RemoveName("st.txt"));
}

void Temporary() {
  Begin("stdio tmpfile");
  ClearErrors();
  // The file has no name to clean up by: the library removes it when the stream is closed.
  FILE* Stream = tmpfile();
  Token("open=%a", Stream != nullptr ? "yes" : "no");
  ErrorPair();
  if (Stream != nullptr) {
    Outcome("fputs", fputs("scratch", Stream));
    rewind(Stream);
    char Text[16] = {};
    // Asks for 16 bytes and should get the 7 of "scratch". The rewind before it makes the switch
    // from writing to reading valid.
    Outcome("fread", INT64(fread(Text, 1, sizeof Text, Stream)));
    BytesToken("got", reinterpret_cast<UINT8*>(Text), 7);
    Outcome("fclose", fclose(Stream));
  }
  End();
}

}  // namespace

void StdioCalls() {
  WriteAndReadBack();
  AppendUpdate();
  Errors();
  Temporary();
}

}  // namespace conformance
