// Bad input under AddressSanitizer, each kind in a child process of its own:
// names of every length around and past the scratch area, "TZ" values of
// every length up to several kilobytes, console writes of megabytes, malformed
// device paths from the legacy shell, adversarial console formats, and keys
// and bytes the console cannot show. Each input gets the behaviour the system
// gives it: refused where it does not fit, cut or split where it is long.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console_text.h"
#include "sweep/fault_sweep.h"
#include "sweep/libc_setup.h"

#include "host_compat.h"

#include "libc/descriptors.h"
#include "libc/error_pair.h"
#include "libc/errno.h"
#include "libc/open.h"
#include "libc/streams.h"
#include "time/calendar.h"
#include "time/local_zone.h"
#include "libc/runtime_block.h"
#include "print/console_print.h"

namespace rt {
namespace {

using namespace ::sweep;

const std::string Width = std::to_string(8 * sizeof(void*)) + "-bit";

size_t SlotsInUse() {
  size_t Count = 0;
  for (const DescriptorSlot& Slot : runtime_block->descriptors) Count += Slot.type_and_mode != 0;
  return Count;
}

// Runs Body on a fresh system under each shell, in a child process.
void SweepInputs(const std::string& Name, size_t InputsPerShell,
                 const std::function<void(sim::Firmware&, sim::Volume&, bool, Findings&)>& Body,
                 bool LegacyOnly = false) {
  Tally Count(Name);
  for (bool Legacy : {false, true}) {
    if (LegacyOnly && !Legacy) continue;
    Count.Add(Legacy ? "legacy shell" : "current shell",
              RunIsolated([&] {
                ResetProductState();
                Findings Found;
                sim::Firmware Fw;
                Fw.KeepCallLog(false);
                sim::Volume* Vol = StartLibc(Fw, Legacy);
                Body(Fw, *Vol, Legacy, Found);
                StopLibc(Fw);
                CheckNothingLeft(Fw, Fired{}, Found);
                return Found;
              }),
              InputsPerShell);
  }
  Count.Finish();
}

// The scratch area behind wide_scratch, to see that nothing ran past it.
void Fence(INT32 Value) {
  for (INT32& Field : runtime_block->time_scratch) Field = Value;
}
bool FenceHolds(INT32 Value) {
  for (INT32 Field : runtime_block->time_scratch) {
    if (Field != Value) return false;
  }
  return true;
}

constexpr size_t LongestName = 1100;

TEST(BadInput, NamesOfEveryLength) {
  SweepInputs("bad input, names of 1 to 1100 characters, " + Width, 2 * LongestName,
              [](sim::Firmware& Fw, sim::Volume& Vol, bool, Findings& Found) {
    Fw.KeepCallLog(true);
    for (size_t Length = 1; Length <= LongestName; ++Length) {
      std::string Name(Length, 'n');
      for (size_t Index = 0; Index < Length; Index += 9) Name[Index] = 'a' + Index % 26;
      const std::string Where = " (" + std::to_string(Length) + " characters)";
      // One component: FAT holds 255 units of it (the wide scratch more).
      const bool Fits = Length <= 255;
      Fence(0x5A5A5A5A);
      Fw.ClearCallLog();
      // A name that is not there: the shell gets it whole, or it is refused.
      errno = 0;
      Found.ExpectEq(open(Name.c_str(), O_RDONLY), -1, "open of a missing name" + Where);
      Found.ExpectEq(errno, Fits ? ENOENT : ENAMETOOLONG, "errno" + Where);
      Found.ExpectEq(last_efi_status, Fits ? EFI_NOT_FOUND : EFI_SUCCESS, "status" + Where);
      const size_t Asked = Fw.CallCount("Shell.OpenFileByName") + Fw.CallCount("ShellEnv.NameToPath");
      Found.ExpectEq(Asked, size_t(Fits ? 1 : 0), "names given to the shell" + Where);
      FILE* Stream = freopen(Name.c_str(), "r", &spare_streams[0]);
      Found.Expect(Stream == nullptr && spare_streams[0].stream_flags == 0,
                   "freopen of a missing name leaves the record free" + Where);
      Found.ExpectEq(errno, Fits ? ENOENT : ENAMETOOLONG, "freopen errno" + Where);
      // Every seventh length, a file made and opened again under that name.
      if (Length % 7 == 0) {
        int Fd = open(Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        Found.ExpectEq(Fd >= 0, Fits, "create" + Where);
        if (Fd >= 0) {
          Found.ExpectEq(write(Fd, "x", 1), 1, "write" + Where);
          Found.ExpectEq(close(Fd), 0, "close" + Where);
          Found.Expect(Vol.Exists(Name), "the file exists" + Where);
          Fd = open(Name.c_str(), O_RDONLY);
          Found.Expect(Fd >= 0, "open again" + Where);
          if (Fd >= 0) close(Fd);
          Vol.Remove(Name);
        } else {
          Found.ExpectEq(errno, ENAMETOOLONG, "create errno" + Where);
        }
      }
      Found.ExpectEq(SlotsInUse(), size_t(3), "slots in use" + Where);
      Found.Expect(FenceHolds(0x5A5A5A5A), "nothing written past the wide scratch" + Where);
    }
  });
}

// "TZ" values of every length from 0 to 4096 in four shapes; a value that does
// not fit the narrow scratch area is an invalid setting: "GMT".
TEST(BadInput, TimeZoneValuesOfEveryLength) {
  constexpr size_t Longest = 4096;
  SweepInputs("bad input, \"TZ\" values of 0 to 4096 characters, " + Width, 4 * (Longest + 1),
              [](sim::Firmware& Fw, sim::Volume&, bool, Findings& Found) {
    std::mt19937 Random(7);
    for (size_t Length = 0; Length <= Longest; ++Length) {
      const std::string Where = " (" + std::to_string(Length) + " characters)";
      const bool Fits = Length < NarrowScratchLength;
      // 1: a standard name and an offset; 2: standard and daylight-saving names;
      // 3: ':' and text; 4: any units, whose low bytes are what is read.
      for (int Shape = 1; Shape <= 4; ++Shape) {
        std::u16string Value;
        std::string Standard, Daylight;
        if (Shape == 1 && Length > 0) {
          Standard.assign(Length - 1, 'A');
          Value = sim::Widen(Standard + "5");
        } else if (Shape == 2 && Length > 0) {
          Standard.assign((Length - 1) / 2, 'S');
          Daylight.assign(Length - 1 - Standard.size(), 'D');
          Value = sim::Widen(Standard + "5" + Daylight);
        } else if (Shape == 3 && Length > 0) {
          Value = u":" + std::u16string(Length - 1, u'x');
        } else if (Shape == 4) {
          for (size_t Index = 0; Index < Length; ++Index) {
            char16_t Unit = char16_t(Random());
            Value += Unit == 0 ? u'0' : Unit;
          }
        }
        Fw.SetEnv(u"TZ", Value);
        tzset();
        std::string Names = std::string(tzname[0]) + "/" + tzname[1];
        Found.Expect(std::strlen(tzname[0]) < NarrowScratchLength &&
                         std::strlen(tzname[1]) < NarrowScratchLength,
                     "names within bounds" + Where);
        if (Value.empty()) {
          // The empty setting (an empty value unsets the simulated variable: UTC).
          Found.ExpectEq(timezone, 0, "timezone of no setting" + Where);
          continue;
        }
        if (Shape == 1) {
          const bool Accepted = Fits && Standard.size() >= 3;
          Found.ExpectEq(Names, Accepted ? Standard + "/WILDABBR" : std::string("GMT/WILDABBR"),
                         "names of a standard zone" + Where);
          Found.ExpectEq(timezone, Accepted ? 18000 : 0, "timezone" + Where);
        } else if (Shape == 2) {
          const bool Accepted = Fits && Standard.size() >= 3 && Daylight.size() >= 3;
          Found.ExpectEq(Names, Accepted ? Standard + "/" + Daylight : std::string("GMT/WILDABBR"),
                         "names of a zone with daylight saving" + Where);
          Found.ExpectEq(daylight, Accepted ? 1 : 0, "daylight" + Where);
        } else if (Shape == 3) {
          Found.ExpectEq(Names, std::string("GMT/WILDABBR"), "names of a ':' value" + Where);
        } else if (!Fits) {
          Found.ExpectEq(Names, std::string("GMT/WILDABBR"), "names of an overlong value" + Where);
        }
      }
    }
  });
}

// Console writes of megabytes: every byte reaches the console, in pieces that
// each fit the scratch area, and the count is the caller's.
TEST(BadInput, ConsoleWritesOfMegabytes) {
  SweepInputs("bad input, console writes of 1 to 4 MiB, " + Width, 4,
              [](sim::Firmware& Fw, sim::Volume&, bool, Findings& Found) {
    struct Big {
      const char* Why;
      size_t Length;
      char Pattern;  // 0: text, line feeds and high bytes mixed
    };
    const Big Cases[] = {{"4 MiB of mixed text", 4u << 20, 0},
                         {"1 MiB of line feeds", 1u << 20, '\n'},
                         {"2 MiB of high bytes", 2u << 20, '\xFF'}};
    for (const Big& Case : Cases) {
      std::string Text(Case.Length, Case.Pattern);
      if (Case.Pattern == 0) {
        for (size_t Index = 0; Index < Text.size(); ++Index) {
          Text[Index] = "pwd\n\xE9 0123456789abcdef"[Index % 21];
        }
      }
      Fw.ConOut().Clear();
      Found.ExpectEq(write(1, Text.data(), static_cast<UINT32>(Text.size())),
                     static_cast<INT32>(Text.size()), Case.Why);
      Found.Expect(Fw.ConOut().Text == ExpectedConsoleText(Text), std::string(Case.Why) + " shown whole");
      for (const sim::OutputCall& Output : Fw.ConOut().Outputs) {
        if (Output.Text.size() >= WideScratchLength) {
          Found.Wrong.push_back(std::string(Case.Why) + ": a piece larger than the scratch area");
          break;
        }
      }
    }
    // A megabyte held in standard output's buffer, written by fflush.
    std::vector<UINT8> Storage(1u << 20);
    for (size_t Index = 0; Index < Storage.size(); ++Index) Storage[Index] = "ab\ncd"[Index % 5];
    stdout->buffer_base = Storage.data();
    stdout->buffer_position = Storage.data() + Storage.size();
    stdout->buffer_size = static_cast<INT32>(Storage.size());
    Fw.ConOut().Clear();
    Found.ExpectEq(fflush(stdout), 0, "fflush of a megabyte");
    Found.Expect(Fw.ConOut().Text ==
                     ExpectedConsoleText(std::string(Storage.begin(), Storage.end())),
                 "the buffered megabyte shown whole");
    stdout->buffer_base = stdout->buffer_position = nullptr;
    stdout->buffer_size = 0;
  });
}

std::vector<UINT8> DeviceNodes(const sim::Volume& Vol) {
  std::vector<UINT8> Bytes = Vol.DevicePathBytes();
  Bytes.resize(Bytes.size() - 4);  // without its end node
  return Bytes;
}

// Device paths that the legacy environment might give: each malformed one
// fails the open with EFI_INVALID_PARAMETER (EINVAL) and leaves nothing open.
TEST(BadInput, MalformedDevicePaths) {
  constexpr size_t RandomPaths = 3000;
  SweepInputs("bad input, device paths, " + Width, 16 + RandomPaths,
              [](sim::Firmware& Fw, sim::Volume& Vol, bool, Findings& Found) {
    Vol.AddFile("dir\\a.txt", "a");
    using sim::DevicePathBuilder;
    auto Device = [&] { return DevicePathBuilder().Append(DeviceNodes(Vol)); };
    const std::vector<UINT8> Name = {'a', 0, '.', 0, 't', 0, 'x', 0, 't', 0};
    struct PathCase {
      const char* Why;
      std::vector<UINT8> Path;
      int Errno;  // 0: opens
    };
    const PathCase Cases[] = {
        {"well formed", Device().FilePath(u"dir").FilePath(u"a.txt").End().Bytes(), 0},
        {"one node for both levels", Device().FilePath(u"dir\\a.txt").End().Bytes(), 0},
        {"no file node: the root", Device().End().Bytes(), 0},
        {"node length 0", Device().RawNode(4, 4, 0, {}).End().Bytes(), EINVAL},
        {"node length 1", Device().RawNode(4, 4, 1, {}).End().Bytes(), EINVAL},
        {"node length 3", Device().RawNode(4, 4, 3, {0, 0, 0, 0}).End().Bytes(), EINVAL},
        {"header only", Device().RawNode(4, 4, 4, {}).End().Bytes(), EINVAL},
        {"odd length", Device().RawNode(4, 4, 5, {0}).End().Bytes(), EINVAL},
        {"name without terminator", Device().RawNode(4, 4, 14, Name).End().Bytes(), EINVAL},
        // The next node begins with two zero bytes: a name read past its node would end there.
        {"terminator past the node",
         Device().RawNode(4, 4, 8, {'a', 0, 'b', 0}).RawNode(0, 0, 4, {}).End().Bytes(), EINVAL},
        {"another kind of node", Device().Pci(1, 0).End().Bytes(), EINVAL},
        {"end of one instance", Device().FilePath(u"dir").RawNode(0x7F, 0x01, 4, {}).End().Bytes(),
         EINVAL},
        {"a file node after a bad one",
         Device().FilePath(u"dir").RawNode(3, 9, 4, {}).FilePath(u"a.txt").End().Bytes(), EINVAL},
        {"missing file", Device().FilePath(u"dir").FilePath(u"none").End().Bytes(), ENOENT},
        {"another device", DevicePathBuilder().Acpi(0x0A0341D0, 7).FilePath(u"a.txt").End().Bytes(),
         ENOENT},
        {"the end node alone", DevicePathBuilder().End().Bytes(), ENOENT},
    };
    auto Try = [&](const std::vector<UINT8>& Path, int Want, const std::string& Why) {
      Fw.Legacy().NameToPathAnswers[u"FS0:\\bad"] = Path;
      errno = 0;
      int Fd = open("FS0:\\bad", O_RDONLY);
      if (Want >= 0) {
        Found.ExpectEq(Fd >= 0, Want == 0, Why + ": opens");
        if (Want > 0) Found.ExpectEq(errno, Want, Why + ": errno");
      } else if (Fd < 0) {
        Found.ExpectEq(errno, StatusToErrno(last_efi_status), Why + ": errno from the status");
      }
      if (Fd >= 0) close(Fd);
      if (Fw.OpenFileHandles() != 0) {
        Found.Leaks.push_back(Why + ": a file handle left open");
        return false;
      }
      Found.ExpectEq(SlotsInUse(), size_t(3), Why + ": slots in use");
      return true;
    };
    for (const PathCase& Case : Cases) Try(Case.Path, Case.Errno, Case.Why);

    // Random tails after the device: nodes of any kind, each as long as its
    // bytes or shorter than its header, ending in the end node. (A length
    // that points past the bytes given would mislead the firmware's own walk
    // of the path as much as the system's.)
    std::mt19937 Random(11);
    for (size_t Round = 0; Round < RandomPaths; ++Round) {
      DevicePathBuilder Path = Device();
      const size_t Nodes = Random() % 4;
      for (size_t Node = 0; Node < Nodes; ++Node) {
        const UINT32 Choice = Random() % 10;
        if (Choice < 4) {
          Path.FilePath(Choice == 0 ? u"dir" : Choice == 1 ? u"a.txt" : Choice == 2 ? u"" : u"..");
          continue;
        }
        const UINT8 Type = Choice < 7 ? 4 : UINT8(Random());
        const UINT8 SubType = Choice < 6 ? 4 : UINT8(Random());
        std::vector<UINT8> Payload(Random() % 12);
        for (UINT8& Byte : Payload) Byte = Random() % 3 == 0 ? 0 : UINT8(Random());
        UINT16 Length = UINT16(4 + Payload.size());
        // Sometimes shorter than its header; a length between that and the
        // bytes given would make the rest a path of another shape, not a bad one.
        if (Random() % 4 == 0) Length = UINT16(Random() % 4);
        Path.RawNode(Type, SubType, Length, Payload);
        if (Length < 4) break;  // a walk ends there
      }
      if (!Try(Path.End().Bytes(), -1, "random path " + std::to_string(Round))) break;
    }
  },
              /*LegacyOnly=*/true);
}

// Console formats that ask for much: huge widths and precisions, items cut
// off by the end of the format, texts far longer than a print holds. Each
// print stores at most 320 characters and costs no more than its text.
TEST(BadInput, AdversarialConsoleFormats) {
  struct FormatCase {
    std::u16string Format;
    UINTN First, Second;  // the argument slots
    std::u16string Shown;  // empty: only the bounds are checked
  };
  static const CHAR8 Short[] = "abc";
  const UINTN Text = reinterpret_cast<UINTN>(Short);
  const std::u16string Spaces(320, u' ');
  const std::vector<FormatCase> Cases = {
      {u"%4294967295d", 7, 0, Spaces},
      {u"%-4294967295d", 7, 0, u"7" + std::u16string(319, u' ')},
      {u"%*d", 0xFFFFFFFFu, 7, Spaces},
      {u"%.*a", 0xFFFFFFFFu, Text, Spaces},
      {u"%*.*a", 0xFFFFFFFEu, 0xFFFFFFFFu, Spaces},
      {u"%099999999999999999999x", 1, 0, {}},
      {u"%.4294967295d", 5, 0, std::u16string(320, u'0')},
      {u"%,4294967294d", 1234, 0, Spaces},
      {u"%", 0, 0, u""},
      {u"%5", 0, 0, u"     "},
      {u"%-", 0, 0, u""},
      {u"%l", 0, 0, u""},
      {u"%.", 0, 0, u""},
      {u"abc%", 0, 0, u"abc"},
      {u"%s", 0, 0, u"<null string>"},
      {u"%g%t", 0, 0, u"<null guid><null time>"},
      {u"%r", 0xFFFFFFFFu, 0, u"FFFFFFFF"},
      {u"%c", 0, 0, u" "},
      {u"%c", 0xD800, 0, u"\xD800"},
      {u"\xFFFF\xDFFF%%\x2591", 0, 0, u"\xFFFF\xDFFF%\x2591"},
  };
  SweepInputs("bad input, console formats, " + Width, Cases.size() + 4,
              [&](sim::Firmware& Fw, sim::Volume&, bool, Findings& Found) {
    auto Check = [&](const std::u16string& Why, UINT32 Count, const std::u16string& Shown) {
      Found.Expect(Count <= ConsoleLineSize - 1, Show(Why) + ": at most 320 characters");
      Found.ExpectEq(Fw.ConOut().Text.size(), size_t(Count), Show(Why) + ": what was shown");
      if (!Shown.empty()) Found.ExpectEq(Fw.ConOut().Text, Shown, Show(Why));
    };
    for (const FormatCase& Case : Cases) {
      Fw.ConOut().Clear();
      UINT32 Count = ConsolePrint(Case.Format.c_str(), Case.First, Case.Second, Text);
      Check(Case.Format, Count, Case.Shown);
    }
    // Long formats: ten thousand items, line ends and one long string.
    std::u16string Percents;
    for (int Index = 0; Index < 10000; ++Index) Percents += u"%%";
    std::u16string LineEnds(1000, u'\n');
    std::u16string LongText(100000, u'w');
    std::string Narrow(256, 'x');
    for (size_t Index = 0; Index < 255; ++Index) Narrow[Index] = char(Index + 1);
    Narrow[255] = 0;
    Fw.ConOut().Clear();
    Check(u"10000 %%", ConsolePrint(Percents.c_str()), std::u16string(320, u'%'));
    Fw.ConOut().Clear();
    std::u16string Pairs;
    for (int Index = 0; Index < 160; ++Index) Pairs += u"\r\n";
    Check(u"1000 line feeds", ConsolePrint(LineEnds.c_str()), Pairs);
    Fw.ConOut().Clear();
    Check(u"a string of 100000", ConsolePrint(u"%s", LongText.c_str()), std::u16string(320, u'w'));
    std::u16string Widened;
    for (size_t Index = 0; Index < 255; ++Index) Widened += char16_t(Index + 1);
    Fw.ConOut().Clear();
    // 8-bit text keeps its byte values, 0x80 to 0xFF included; the CR LF rule
    // is for the format only.
    Check(u"8-bit text of every byte", ConsolePrint(u"%a", Narrow.c_str()), Widened);
  });
}

// Keys of every character value, keys with scan codes, and read buffers
// too small for a key: what is stored stays within the buffer.
TEST(BadInput, KeysAndBytesTheConsoleCannotShow) {
  SweepInputs("bad input, keys and bytes, " + Width, 65536 + 0x20 + 4 + 1,
              [](sim::Firmware& Fw, sim::Volume&, bool, Findings& Found) {
    constexpr size_t Room = 16;
    for (UINT32 Value = 0; Value <= 0xFFFF; ++Value) {
      const std::string Where = " (U+" + std::to_string(Value) + ")";
      Fw.ConIn().Keys.clear();
      Fw.ConIn().Press(SCAN_NULL, CHAR16(Value));
      Fw.ConIn().Press(SCAN_NULL, u'\r');
      std::vector<UINT8> Buffer(Room + 8, 0xCC);
      INT32 Got = read(0, Buffer.data() + 4, Room);
      const bool Control = Value < 0x20;
      Found.ExpectEq(Got, Control ? 2 : 4, "bytes read" + Where);
      CHAR16 First;
      std::memcpy(&First, Buffer.data() + 4, 2);
      Found.ExpectEq(UINT32(First), Value, "the key's character" + Where);
      Found.Expect(Buffer[0] == 0xCC && Buffer[3] == 0xCC && Buffer[4 + Room] == 0xCC,
                   "nothing stored outside the buffer" + Where);
      if (Got == 4) {
        CHAR16 Second;
        std::memcpy(&Second, Buffer.data() + 6, 2);
        Found.ExpectEq(UINT32(Second), UINT32(u'\r'), "Enter ends the read" + Where);
      }
    }
    // Keys with a scan code and no character store nothing and end the read;
    // with a character, they store nothing and the read goes on.
    for (UINT16 Scan = 1; Scan <= 0x20; ++Scan) {
      Fw.ConIn().Keys.clear();
      Fw.ConIn().Press(Scan, Scan % 2 == 0 ? u'q' : 0);
      Fw.ConIn().Press(SCAN_NULL, u'\r');
      UINT8 Buffer[Room];
      INT32 Got = read(0, Buffer, Room);
      Found.ExpectEq(Got, Scan % 2 == 0 ? 2 : 0, "scan code " + std::to_string(Scan));
    }
    // Buffers smaller than one character take no key; two or three bytes one.
    for (UINT32 Size = 0; Size < 4; ++Size) {
      Fw.ConIn().Keys.clear();
      Fw.ConIn().Type(u"ab\r");
      std::vector<UINT8> Buffer(8, 0xCC);
      INT32 Got = read(0, Buffer.data() + 2, Size);
      Found.ExpectEq(Got, Size < 2 ? -2 : 2, "read of " + std::to_string(Size) + " bytes");
      Found.Expect(Buffer[2 + Size] == 0xCC || Size >= 2, "nothing stored in a small buffer");
      Found.Expect(Buffer[4] == 0xCC, "at most one character in a small buffer");
      Found.ExpectEq(Fw.ConIn().Keys.size(), size_t(Size < 2 ? 3 : 2), "keys taken");
    }
    Fw.ConIn().Keys.clear();
    // Every byte value written to the console: high bytes shown as one block
    // character each, the NUL ending the text.
    std::string Bytes;
    for (int Byte = 1; Byte < 256; ++Byte) Bytes += char(Byte);
    Bytes += '\0';
    Bytes += "after";
    Fw.ConOut().Clear();
    Found.ExpectEq(write(1, Bytes.data(), static_cast<UINT32>(Bytes.size())),
                   static_cast<INT32>(Bytes.size()), "write of every byte");
    Found.Expect(Fw.ConOut().Text == ExpectedConsoleText(Bytes), "every byte as the console shows it");
  });
}

}  // namespace
}  // namespace rt
