// The stream calls on the simulated firmware, under both shells and both FAT
// drivers: a table of scenarios whose file is read back from the disk after
// the stream is closed, then the errors, temporary files and buffering modes.
#include "libc_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

#include "libc/exit_close.h"
#include "libc/stdio/block_io.h"
#include "libc/stdio/character_io.h"
#include "libc/stdio/fopen.h"
#include "libc/stdio/fprintf.h"
#include "libc/stdio/getline.h"
#include "libc/stdio/positioning.h"
#include "libc/stdio/stream_buffer.h"
#include "libc/stdio/stream_state.h"
#include "libc/stdlib/malloc.h"

namespace rt {
namespace testing_support {
namespace {

using Text = std::optional<std::string>;

// Runs each case against the simulated firmware once for a shell kind and FAT driver pair, with
// files placed and read back through Vol. A scenario goes from the table to one loop that creates
// the file, opens the stream, runs the steps and compares what they saw, then closes the stream
// before looking at the disk. The remaining cases set their own limits or failures, and look at
// the volume while a stream is still open to tell buffered bytes from written ones.
class StdioStreamTest : public ShellAndDriverTest {
 protected:
  // Reads the volume's on-disk contents. The result is an optional, so a file that does not exist
  // stays distinct from an empty one.
  Text OnDisk(const char* Name) const { return Vol->ContentsOnDisk(Name); }
  // Narrows the console's 16-bit characters one by one, which keeps the text intact for the ASCII
  // output these cases print.
  std::string Shown() {
    std::string Out;
    for (char16_t C : Fw.ConOut().Text) Out += static_cast<char>(C);
    return Out;
  }
};
// Two shell kinds times two drivers makes four runs of each TEST_P in this suite.
INSTANTIATE_TEST_SUITE_P(
    BothShellsBothDrivers, StdioStreamTest,
    ::testing::Combine(::testing::Values(ShellKind::Current, ShellKind::Legacy),
                       ::testing::Values(sim::FatDriver::Ovmf, sim::FatDriver::UBoot)),
    ShellAndDriverName);

// The letters repeat with a period of 23, so a block that was lost, doubled or read from a wrong
// offset around a round buffer size does not match. Index 1500 gives 1500 % 23 = 5, the letter
// 'f'.
std::string Pattern(size_t Length) {
  std::string Out;
  for (size_t Index = 0; Index < Length; ++Index) Out += static_cast<char>('a' + Index % 23);
  return Out;
}

// C has to stay an int: narrowed to char before the comparison, a byte 0xFF could not be told from
// EOF. It starts at the current position, not at the start of the file.
std::string ReadAll(FILE* Stream) {
  std::string Out;
  for (int C = fgetc(Stream); C != EOF; C = fgetc(Stream)) Out += static_cast<char>(C);
  return Out;
}

// A scenario: the file's contents before (none: no file), the mode, the steps
// (what they return is what they saw), what they must see and what the disk
// must hold after fclose; then the same under U-Boot's FAT driver where it
// differs: its write ends the file after the bytes written.
struct Scenario {
  const char* Name;
  Text Before;
  const char* Mode;
  std::function<std::string(FILE*)> Steps;
  std::string Seen;
  std::string After;
  // The loop chooses the U-Boot expectations by UBootSeen alone and then reads UBootAfter too, so
  // a scenario sets both or neither.
  Text UBootSeen = std::nullopt;
  Text UBootAfter = std::nullopt;
};

const Scenario Scenarios[] = {
    {"WritesOfEveryKind", std::nullopt, "w",
     [](FILE* S) {
       fputc('a', S);
       putc('b', S);
       fputs("cd", S);
       fwrite("efgh", 2, 2, S);
       return std::to_string(fprintf(S, "[%d]", 42));
     },
     "4", "abcdefgh[42]"},
    {"WritesAcrossTheBuffer", std::nullopt, "w",
     [](FILE* S) {
       for (char C : Pattern(3000)) fputc(C, S);
       return std::to_string(ftell(S));
     },
     "3000", Pattern(3000)},
    {"ReadsAcrossTheBuffer", Pattern(3000), "r",
     [](FILE* S) {
       std::string Block(1500, '\0');
       const size_t Got = fread(Block.data(), 1, Block.size(), S);
       char Line[8];
       std::string Seen = std::to_string(Got) + (Block == Pattern(1500) ? " same " : " differ ");
       // A size of 8 leaves room for 7 characters and the terminator. With no new line in the
       // pattern, fgets takes bytes 1500 to 1506, the position becomes 1507, and 3000 - 1507 =
       // 1493 bytes are left for ReadAll.
       Seen += fgets(Line, sizeof Line, S);
       Seen += " " + std::to_string(ftell(S));
       std::string Rest = ReadAll(S);
       return Seen + " " + std::to_string(Rest.size()) + (feof(S) ? " eof" : "");
     },
     "1500 same " + Pattern(1507).substr(1500) + " 1507 1493 eof", Pattern(3000)},
    {"LargeBlocksAroundBufferedBytes", std::nullopt, "w+",
     [](FILE* S) {
       const std::string Big = Pattern(5000);
       fputs("head", S);
       // The four bytes of "head" are still buffered when the 5000 arrive, so they have to go out
       // first. The read then asks for 6000 and gets the short count 4 + 5000 + 4 = 5008.
       fwrite(Big.data(), 1, Big.size(), S);
       fputs("tail", S);
       rewind(S);
       std::string Back(6000, '\0');
       const size_t Got = fread(Back.data(), 1, Back.size(), S);
       return std::to_string(Got) + (Back.substr(0, Got) == "head" + Big + "tail" ? " same" : "");
     },
     "5008 same", "head" + Pattern(5000) + "tail"},
    {"ReadThenWriteAfterSeek", std::string("abcdefgh"), "r+",
     [](FILE* S) {
       std::string Seen = {char(fgetc(S)), char(fgetc(S)), char(fgetc(S))};
       // Standard C asks for a positioning call between reading and writing on an update stream,
       // even one that moves nowhere. "XY" then lands on bytes 3 and 4 and the next read gives
       // 'f'. Under U-Boot the file ends at 5, so fgetc returns EOF, which becomes \xFF as a char.
       fseek(S, 0, SEEK_CUR);
       fputs("XY", S);
       fseek(S, 0, SEEK_CUR);
       return Seen + char(fgetc(S));
     },
     "abcf", "abcXYfgh", "abc\xFF", "abcXY"},
    {"ReadThenWriteWithoutSeek", std::string("abcdefgh"), "r+",
     [](FILE* S) {
       std::string Seen = {char(fgetc(S)), char(fgetc(S))};
       // No seek here, so the stream itself must put the write at offset 2, where the caller has
       // read to, and not after any bytes it has read ahead. ftell then gives 2 + 2 = 4.
       fputs("XY", S);
       return Seen + std::to_string(ftell(S));
     },
     "ab4", "abXYefgh", "ab4", "abXY"},
    {"WriteThenReadWithoutSeek", std::string("abcdefgh"), "r+",
     [](FILE* S) {
       fputs("AB", S);
       return std::string(1, char(fgetc(S)));
     },
     "c", "ABcdefgh", "\xFF", "AB"},
    {"SeekAfterBufferedWrites", std::nullopt, "w+",
     [](FILE* S) {
       fputs("hello world", S);
       fseek(S, 6, SEEK_SET);
       fputc('W', S);
       const long At = ftell(S);
       // The end is 11 with the whole text kept, so -3 means offset 8 and "rld". Under U-Boot the
       // 'W' written at 6 ends the file at 7, and -3 means offset 4 and "o W".
       fseek(S, -3, SEEK_END);
       return std::to_string(At) + ReadAll(S);
     },
     "7rld", "hello World", "7o W", "hello W"},
    {"AppendGoesToTheEnd", std::string("0123"), "a",
     [](FILE* S) {
       fputs("45", S);
       fseek(S, 0, SEEK_SET);
       // The seek to 0 does not move an appending write: "67" follows "45", and the position
       // afterwards is 4 + 2 + 2 = 8.
       fputs("67", S);
       return std::to_string(ftell(S));
     },
     "8", "01234567"},
    {"AppendUpdateReadsAnywhere", std::string("0123"), "a+",
     [](FILE* S) {
       fseek(S, 1, SEEK_SET);
       std::string Seen = {char(fgetc(S)), char(fgetc(S))};
       fputs("x", S);
       fseek(S, 0, SEEK_SET);
       return Seen + ReadAll(S);
     },
     "120123x", "0123x"},
    {"PositionsSavedAndRestored", std::string("abcdefgh"), "r",
     [](FILE* S) {
       fgetc(S);
       fpos_t Mark = 0;
       fgetpos(S, &Mark);
       std::string Seen = ReadAll(S);
       // Restoring the position must also lift the end-of-file state left by the first ReadAll, or
       // the second one would return nothing.
       fsetpos(S, &Mark);
       Seen += "/" + ReadAll(S);
       return Seen + (feof(S) ? "/eof" : "");
     },
     "bcdefgh/bcdefgh/eof", "abcdefgh"},
    {"UngetcGivesBackAndMovesThePosition", std::string("abc"), "r",
     [](FILE* S) {
       std::string Seen(1, char(fgetc(S)));
       // ungetc returns the character given back, 'Z' = 90, and moves the position from 1 to 0.
       // The next read gives 'Z' in place of 'a', while the file keeps its own byte.
       Seen += std::to_string(ungetc('Z', S));
       Seen += " " + std::to_string(ftell(S));
       Seen += char(fgetc(S));
       Seen += ReadAll(S);
       // Giving back '!' (33) at the end of the file clears the end-of-file flag, hence "more".
       Seen += std::to_string(ungetc('!', S));
       Seen += feof(S) ? "eof" : "more";
       Seen += char(fgetc(S));
       ungetc('?', S);
       // A seek discards the pushed-back '?', so the text read afterwards is the file's "abc"
       // alone.
       fseek(S, 0, SEEK_SET);
       return Seen + ReadAll(S);
     },
     "a90 0Zbc33more!abc", "abc"},
    {"UngetcBeforeAnyRead", std::string("bc"), "r",
     [](FILE* S) {
       ungetc('a', S);
       return ReadAll(S);
     },
     "abc", "bc"},
    {"LinesOfAnyLength", Pattern(2000) + "\nshort\nlast", "r",
     [](FILE* S) {
       char* Line = nullptr;
       size_t Size = 0;
       std::string Seen;
       // Line and Size start empty and are handed back on each turn, so getline can grow one
       // buffer for the 2001-byte line and reuse it. The counts include the new line: 2001, 6, and
       // 4 for the last line, which has none.
       for (ssize_t Got; (Got = getline(&Line, &Size, S)) != -1;) {
         Seen += std::to_string(Got) + ",";
       }
       Seen += feof(S) ? "eof" : "no eof";
       Seen += getdelim(&Line, &Size, 'x', S) == -1 ? " -1" : " more";
       free(Line);
       return Seen;
     },
     "2001,6,4,eof -1", Pattern(2000) + "\nshort\nlast"},
    {"FgetsStopsAtTheSize", std::string("abcdef\ng"), "r",
     [](FILE* S) {
       char Line[4];
       std::string Seen;
       while (fgets(Line, sizeof Line, S) != nullptr) Seen += std::string(Line) + "|";
       return Seen;
     },
     "abc|def|\n|g|", "abcdef\ng"},
    {"SmallBufferOfTheCaller", std::nullopt, "w",
     [](FILE* S) {
       // Static, because fclose runs after the steps return and still has to flush from this
       // buffer.
       static char Buffer[8];
       setvbuf(S, Buffer, _IOFBF, sizeof Buffer);
       fputs("0123456789abcdef", S);
       fprintf(S, "%s", Pattern(30).c_str());
       return std::string();
     },
     "", "0123456789abcdef" + Pattern(30)},
};

TEST_P(StdioStreamTest, ScenariosReadBackFromTheDisk) {
  for (const Scenario& Case : Scenarios) {
    SCOPED_TRACE(Case.Name);
    // Scenarios share one file name, so whatever the one before left must go first; a mode such as
    // "w+" would otherwise start from an existing file.
    if (Vol->Exists("s.txt")) Vol->Remove("s.txt");
    if (Case.Before) Vol->AddFile("s.txt", *Case.Before);
    FILE* Stream = fopen("s.txt", Case.Mode);
    ASSERT_NE(Stream, nullptr) << errno;
    const bool Differs = UBoot() && Case.UBootSeen;
    EXPECT_EQ(Case.Steps(Stream), Differs ? *Case.UBootSeen : Case.Seen);
    EXPECT_FALSE(ferror(Stream));
    EXPECT_EQ(fclose(Stream), 0);
    EXPECT_EQ(OnDisk("s.txt"), Text(Differs ? *Case.UBootAfter : Case.After));
  }
}

TEST_P(StdioStreamTest, LargeWritesBypassTheBuffer) {
  FILE* Stream = fopen("big.bin", "wb");
  ASSERT_NE(Stream, nullptr);
  fputs("12", Stream);
  EXPECT_EQ(Vol->Contents("big.bin"), Text(""));
  // Rounding down and adding four blocks always gives over 3000 bytes more than the buffer holds.
  // A buffer of 4096, for example, would give (4 + 4) * 1000 = 8000.
  const std::string Big = Pattern((size_t(FileStreamBufferSize) / 1000 + 4) * 1000);
  EXPECT_EQ(fwrite(Big.data(), 1000, Big.size() / 1000, Stream), Big.size() / 1000);
  EXPECT_EQ(Vol->Contents("big.bin"), Text("12" + Big)) << "written at once, in order";
  EXPECT_EQ(fclose(Stream), 0);
}

TEST_P(StdioStreamTest, WrongDirectionAndClosedStreamsFail) {
  Vol->AddFile("in.txt", "abc");
  FILE* In = fopen("in.txt", "r");
  FILE* Out = fopen("out.txt", "w");
  ASSERT_TRUE(In != nullptr && Out != nullptr);
  errno = 0;
  EXPECT_EQ(fputc('x', In), EOF);
  EXPECT_EQ(errno, EBADF);
  EXPECT_TRUE(ferror(In));
  errno = 0;
  EXPECT_EQ(fgetc(Out), EOF);
  EXPECT_EQ(errno, EBADF);
  EXPECT_TRUE(ferror(Out));
  clearerr(Out);
  EXPECT_FALSE(ferror(Out));
  EXPECT_EQ(fclose(In), 0);
  EXPECT_EQ(fclose(Out), 0);
  // Standard C leaves the use of a closed stream undefined; the rule checked here is this
  // library's own. Each call must report failure in its own way and set EBADF, so errno is cleared
  // before each one.
  const std::function<bool()> UsesAfterClose[] = {
      [&] { return fputc('x', Out) == EOF; },
      [&] { return fgetc(In) == EOF; },
      [&] { return ftell(In) == -1; },
      [&] { return fseek(Out, 0, SEEK_SET) == -1; },
      [&] { return fileno(In) == -1; },
      [&] { return fclose(In) == EOF; },
      [&] { return fprintf(Out, "x") == -1; },
      [&] { return setvbuf(Out, nullptr, _IONBF, 0) != 0; },
  };
  for (const auto& Use : UsesAfterClose) {
    errno = 0;
    EXPECT_TRUE(Use());
    EXPECT_EQ(errno, EBADF);
  }
}

TEST_P(StdioStreamTest, OpeningFailures) {
  errno = 0;
  EXPECT_EQ(fopen("missing.txt", "r"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_EQ(fopen("any.txt", "q"), nullptr);
  EXPECT_EQ(errno, EINVAL);
  Vol->AddFile("there.txt", "kept");
  errno = 0;
  EXPECT_EQ(fopen("there.txt", "wx"), nullptr);
  EXPECT_EQ(errno, EEXIST);
  // The refusal has to come before any truncation, or the "w" in the mode would already have
  // emptied the file.
  EXPECT_EQ(OnDisk("there.txt"), Text("kept"));
  FILE* New = fopen("new.txt", "w+bx");
  ASSERT_NE(New, nullptr);
  EXPECT_EQ(fclose(New), 0);
  EXPECT_TRUE(Vol->Exists("new.txt"));
}

// A full volume: the failed flush keeps every byte, and once there is room a
// later flush writes them all.
TEST_P(StdioStreamTest, NothingTakenIsLostWhenAWriteFails) {
  Vol->AddFile("filler.txt", std::string(40, 'f'));
  // The filler takes 40 of the 50 bytes, which leaves 10 for the 30 to be flushed. fputs still
  // succeeds because the bytes only reach the buffer.
  Vol->Options().Capacity = 50;
  FILE* Stream = fopen("out.txt", "w");
  ASSERT_NE(Stream, nullptr);
  const std::string Data = Pattern(30);
  EXPECT_EQ(fputs(Data.c_str(), Stream), 0);
  errno = 0;
  EXPECT_EQ(fflush(Stream), EOF);
  EXPECT_EQ(errno, UBoot() ? EIO : ENOSPC);
  EXPECT_TRUE(ferror(Stream));
  // Zero has to lift the limit here, since the 30 bytes then fit beside the filler. The exact
  // comparison at the end also catches bytes written twice by the second flush.
  Vol->Options().Capacity = 0;
  clearerr(Stream);
  EXPECT_EQ(fflush(Stream), 0);
  EXPECT_EQ(fclose(Stream), 0);
  EXPECT_EQ(OnDisk("out.txt"), Text(Data));
}

TEST_P(StdioStreamTest, TemporaryFilesGoAtCloseAndAtExit) {
  // The names count on from one run to the next: the first tells where.
  char First[L_tmpnam];
  ASSERT_EQ(tmpnam(First), First);
  // Skips the "RT" prefix; atoi stops at the dot. With RT00007.TMP, Start is 7, the two temporary
  // files are 8 and 9, and the modulo follows the counter when it wraps at TMP_MAX.
  const unsigned Start = static_cast<unsigned>(std::atoi(First + 2));
  const auto NameAfter = [&](unsigned Step) {
    char Name[16];
    std::snprintf(Name, sizeof Name, "RT%05u.TMP", (Start + Step) % TMP_MAX);
    return std::string(Name);
  };
  FILE* One = tmpfile();
  FILE* Two = tmpfile();
  ASSERT_TRUE(One != nullptr && Two != nullptr);
  EXPECT_TRUE(Vol->Exists(NameAfter(1)));
  EXPECT_TRUE(Vol->Exists(NameAfter(2)));
  fputs("scratch", One);
  rewind(One);
  EXPECT_EQ(ReadAll(One), "scratch");
  EXPECT_EQ(fclose(One), 0);
  EXPECT_FALSE(Vol->Exists(NameAfter(1)));
  // Two is still open, so its file must be removed by the exit path instead of by fclose.
  EXPECT_EQ(close_all_at_exit(), 0);
  EXPECT_FALSE(Vol->Exists(NameAfter(2)));

  Vol->AddFile(NameAfter(4), "taken");
  char Name[L_tmpnam];
  EXPECT_EQ(tmpnam(Name), Name);
  EXPECT_EQ(Name, NameAfter(3));
  EXPECT_EQ(tmpnam(nullptr), NameAfter(5)) << "a name in use is passed over";
}

TEST_P(StdioStreamTest, RemoveAndDescriptorStreams) {
  Vol->AddFile("gone.txt", "x");
  EXPECT_EQ(remove("gone.txt"), 0);
  EXPECT_FALSE(Vol->Exists("gone.txt"));
  errno = 0;
  EXPECT_EQ(remove("gone.txt"), -1);
  EXPECT_EQ(errno, ENOENT);

  Vol->AddFile("fd.txt", "abc");
  const int Fd = open("fd.txt", O_RDWR);
  ASSERT_GE(Fd, 0);
  FILE* Stream = fdopen(Fd, "r+");
  ASSERT_NE(Stream, nullptr);
  EXPECT_EQ(fileno(Stream), Fd);
  EXPECT_EQ(fgetc(Stream), 'a');
  // Moves to the end before the switch from reading to writing. Nothing lies behind the new byte,
  // so both drivers leave the same "abcd".
  fseek(Stream, 0, SEEK_END);
  fputs("d", Stream);
  EXPECT_EQ(fclose(Stream), 0);
  EXPECT_EQ(OnDisk("fd.txt"), Text("abcd"));
  errno = 0;
  EXPECT_EQ(fdopen(Fd, "r"), nullptr) << "closed with its stream";
  EXPECT_EQ(errno, EBADF);
}

// stdout: line-buffered on the console, fully buffered into a file; stderr
// unbuffered; a console has no position.
TEST_P(StdioStreamTest, StandardStreamBuffering) {
  ASSERT_EQ(freopen("stdout:", "w", stdout), stdout);
  ASSERT_EQ(freopen("stderr:", "w", stderr), stderr);
  printf("no line yet");
  EXPECT_EQ(Shown(), "");
  // The new line sends out the held text and also "rest" behind it, while the later " and more"
  // stays in the buffer until fflush.
  printf(" %d\nrest", 7);
  EXPECT_EQ(Shown(), "no line yet 7\r\nrest") << "a new line writes out the buffer";
  printf(" and more");
  EXPECT_EQ(Shown(), "no line yet 7\r\nrest");
  errno = 0;
  EXPECT_EQ(ftell(stdout), -1);
  EXPECT_EQ(errno, ESPIPE);
  clearerr(stdout);
  fflush(stdout);
  EXPECT_EQ(Shown(), "no line yet 7\r\nrest and more");
  errno = ENOENT;
  perror("lost");
  // perror itself writes to a stream, and errno must come through that unchanged.
  EXPECT_EQ(errno, ENOENT);
  std::string Errors;
  for (char16_t C : Fw.StdErr().Text) Errors += static_cast<char>(C);
  EXPECT_EQ(Errors.substr(0, 6), "lost: ");

  ASSERT_EQ(freopen("out.txt", "w", stdout), stdout);
  puts("line");
  EXPECT_EQ(Vol->Contents("out.txt"), Text("")) << "a file is fully buffered";
  EXPECT_EQ(fflush(stdout), 0);
  EXPECT_EQ(Vol->Contents("out.txt"), Text("line\n"));
  setvbuf(stdout, nullptr, _IONBF, 0);
  putchar('!');
  EXPECT_EQ(Vol->Contents("out.txt"), Text("line\n!"));
  EXPECT_EQ(close_all_at_exit(), 0);
}

}  // namespace
}  // namespace testing_support
}  // namespace rt
