// Self-tests of the simulated volumes: the file protocol's rules, and the
// habits of the firmware's FAT driver that the conformance application shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "simfw/simfw.h"

namespace {

using namespace sim;

constexpr UINT64 Read = EFI_FILE_MODE_READ;
constexpr UINT64 ReadWrite = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
// Creating needs reading and writing as well; the rules table below expects read with create alone
// to be refused.
constexpr UINT64 Create = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE;

// Gives each test a volume with two files and an empty directory, and an open root handle.
// TearDown expects no open file handle and no recorded problem, so a test must close or delete
// every handle it opens.
class SimVolume : public ::testing::Test {
 protected:
  void SetUp() override {
    Disk = &Fw.AddVolume();
    Disk->AddFile("\\EFI\\boot.txt", "hello");
    Disk->AddFile("\\locked.txt", "ro", EFI_FILE_READ_ONLY);
    Disk->AddDirectory("\\Empty");
    ASSERT_EQ(Disk->FileSystem()->OpenVolume(Disk->FileSystem(), &Root), EFI_SUCCESS);
  }
  void TearDown() override {
    // Root is null when OpenVolume failed, or when a test has given the handle up itself, as the
    // delete test does.
    if (Root != nullptr) {
      EXPECT_EQ(Root->Close(Root), EFI_SUCCESS);
    }
    EXPECT_EQ(Fw.OpenFileHandles(), 0u);
    EXPECT_EQ(Fw.Problems(), "");
  }
  // Opens relative to the root unless From names another handle. The cast is needed because the
  // protocol takes a non-const name.
  EFI_STATUS Open(const char16_t* Name, UINT64 Mode, EFI_FILE_PROTOCOL** Handle,
                  UINT64 Attributes = 0, EFI_FILE_PROTOCOL* From = nullptr) {
    From = From != nullptr ? From : Root;
    return From->Open(From, Handle, const_cast<CHAR16*>(Name), Mode, Attributes);
  }
  // Asks with size 0 to learn how many bytes the record needs, then fetches it. The size varies
  // because the file name is stored at the end of the record. The bytes are returned by value, so
  // they stay usable after the handle is closed.
  std::vector<UINT8> Info(EFI_FILE_PROTOCOL* Handle) {
    UINTN Size = 0;
    EXPECT_EQ(Handle->GetInfo(Handle, &EFI_FILE_INFO_ID, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
    std::vector<UINT8> Buffer(Size);
    EXPECT_EQ(Handle->GetInfo(Handle, &EFI_FILE_INFO_ID, &Size, Buffer.data()), EFI_SUCCESS);
    return Buffer;
  }

  Firmware Fw;
  Volume* Disk = nullptr;
  EFI_FILE_PROTOCOL* Root = nullptr;
};

// Runs a table of opens against the unchanged volume. The rows show read, read with write, and
// those two with create as modes that work, and write alone, read with create, or no mode as
// refused.
TEST_F(SimVolume, OpenFollowsTheFileProtocolRules) {
  struct Row {
    const char16_t* Name;
    UINT64 Mode;
    UINT64 Attributes;
    EFI_STATUS Expected;
  } Rows[] = {
      {u"EFI\\boot.txt", Read, 0, EFI_SUCCESS},
      {u"efi\\BOOT.TXT", ReadWrite, 0, EFI_SUCCESS},          // FAT names ignore case
      {u"\\EFI\\.\\..\\EFI\\boot.txt", Read, 0, EFI_SUCCESS},  // "." and ".."
      {u"EFI\\missing.txt", Read, 0, EFI_NOT_FOUND},
      {u"nodir\\new.txt", Create, 0, EFI_NOT_FOUND},  // only the last level is created
      {u"EFI\\boot.txt\\x", Read, 0, EFI_NOT_FOUND},  // a file is no directory
      {u"..", Read, 0, EFI_NOT_FOUND},                // nothing above the root
      {u"EFI\\boot.txt", EFI_FILE_MODE_WRITE, 0, EFI_INVALID_PARAMETER},
      {u"EFI\\boot.txt", EFI_FILE_MODE_READ | EFI_FILE_MODE_CREATE, 0, EFI_INVALID_PARAMETER},
      {u"EFI\\boot.txt", 0, 0, EFI_INVALID_PARAMETER},
      {u"new.txt", Create, 0x40, EFI_INVALID_PARAMETER},  // no such attribute
      {u"locked.txt", Read, 0, EFI_SUCCESS},
      {u"locked.txt", ReadWrite, 0, EFI_ACCESS_DENIED},
  };
  for (const Row& Case : Rows) {
    EFI_FILE_PROTOCOL* Handle = nullptr;
    EXPECT_EQ(Open(Case.Name, Case.Mode, &Handle, Case.Attributes), Case.Expected)
        << Narrow(Case.Name) << " mode " << std::hex << Case.Mode;
    // A handle exists only after success. It is closed in the loop, or TearDown would report it as
    // open.
    if (Case.Expected == EFI_SUCCESS) {
      EXPECT_EQ(Handle->Close(Handle), EFI_SUCCESS);
    }
  }
  // The refused creates must leave nothing behind: neither the file with the bad attribute nor the
  // missing parent directory.
  EXPECT_FALSE(Disk->Exists("new.txt"));
  EXPECT_FALSE(Disk->Exists("nodir"));
}

// A name inside a device-path node may lie at an odd address; the firmware on
// x86 reads it there all the same.
TEST_F(SimVolume, OpenReadsANameAtAnOddAddress) {
  const char16_t Name[] = u"EFI\\boot.txt";
  // One spare byte in front moves the name to offset 1, and sizeof Name includes the terminating
  // zero. The characters are copied as bytes because storing them as CHAR16 at that address would
  // be misaligned.
  std::vector<UINT8> Bytes(1 + sizeof Name);
  std::memcpy(Bytes.data() + 1, Name, sizeof Name);
  EFI_FILE_PROTOCOL* Handle = nullptr;
  ASSERT_EQ(Root->Open(Root, &Handle, reinterpret_cast<CHAR16*>(Bytes.data() + 1), Read, 0),
            EFI_SUCCESS);
  // The call log shows the name as the simulation read it, so this proves that the whole name
  // arrived and not just that some file opened.
  EXPECT_EQ(Fw.Calls("File.Open").back().Text, u"EFI\\boot.txt");
  EXPECT_EQ(Handle->Close(Handle), EFI_SUCCESS);
}

// Covers a file created with an attribute, a directory created and then used as the starting point
// of another open, and a create on a name that is already taken.
TEST_F(SimVolume, CreateMakesFilesWithTheirAttributesAndDirectoriesOnRequest) {
  EFI_FILE_PROTOCOL* Handle;
  ASSERT_EQ(Open(u"EFI\\new.txt", Create, &Handle, EFI_FILE_HIDDEN), EFI_SUCCESS);
  EXPECT_EQ(Handle->Close(Handle), EFI_SUCCESS);
  EXPECT_EQ(Disk->Stat("EFI/new.txt")->Attribute, EFI_FILE_HIDDEN) << "nothing written, no archive";
  ASSERT_EQ(Open(u"Made", Create, &Handle, EFI_FILE_DIRECTORY), EFI_SUCCESS);
  // Relative to the handle it is opened from.
  EFI_FILE_PROTOCOL* Inner;
  // The new directory's handle is passed as From, so the file must land in Made and not in the
  // root. The handle has to stay open until this call is done.
  ASSERT_EQ(Open(u"inner.txt", Create, &Inner, 0, Handle), EFI_SUCCESS);
  EXPECT_EQ(Inner->Close(Inner), EFI_SUCCESS);
  EXPECT_EQ(Handle->Close(Handle), EFI_SUCCESS);
  EXPECT_TRUE(Disk->IsDirectory("Made"));
  EXPECT_TRUE(Disk->Exists("Made\\inner.txt"));
  // Create of an existing file opens it as it is.
  ASSERT_EQ(Open(u"EFI\\boot.txt", Create, &Handle), EFI_SUCCESS);
  EXPECT_EQ(Handle->Close(Handle), EFI_SUCCESS);
  // The content is untouched, so create does not truncate an existing file.
  EXPECT_EQ(Disk->Contents("EFI\\boot.txt"), "hello");
}

TEST_F(SimVolume, WriteProtectedMediaRefusesEveryWrite) {
  // The protection is switched on after the files were added and the root was opened. It therefore
  // acts on later calls, and the root handle stays usable for reading.
  Disk->Options().ReadOnly = true;
  EFI_FILE_PROTOCOL* Handle;
  EXPECT_EQ(Open(u"EFI\\boot.txt", ReadWrite, &Handle), EFI_WRITE_PROTECTED);
  EXPECT_EQ(Open(u"new.txt", Create, &Handle), EFI_WRITE_PROTECTED);
  EXPECT_EQ(Open(u"EFI\\boot.txt", Read, &Handle), EFI_SUCCESS);
  EXPECT_EQ(Handle->Close(Handle), EFI_SUCCESS);
}

// Follows one handle's position through the 5-byte file "hello": 3 after the first read, 5 at the
// end, 7 after a jump past the end, where two bytes are then written.
TEST_F(SimVolume, ReadsWritesAndPositions) {
  EFI_FILE_PROTOCOL* File;
  ASSERT_EQ(Open(u"EFI\\boot.txt", ReadWrite, &File), EFI_SUCCESS);
  char Buffer[16] = {};
  UINTN Size = 3;
  EXPECT_EQ(File->Read(File, &Size, Buffer), EFI_SUCCESS);
  EXPECT_EQ(Size, 3u);
  EXPECT_EQ(std::string(Buffer, 3), "hel");
  // EFI_FILE_POSITION_END is a special value and not an offset; the position read back is the real
  // one, 5.
  EXPECT_EQ(File->SetPosition(File, EFI_FILE_POSITION_END), EFI_SUCCESS);
  UINT64 Position = 0;
  EXPECT_EQ(File->GetPosition(File, &Position), EFI_SUCCESS);
  EXPECT_EQ(Position, 5u);
  Size = sizeof Buffer;
  EXPECT_EQ(File->Read(File, &Size, Buffer), EFI_SUCCESS);  // at the end: nothing
  EXPECT_EQ(Size, 0u);
  // Past the end: reading fails, writing fills the gap with zeros.
  EXPECT_EQ(File->SetPosition(File, 7), EFI_SUCCESS);
  Size = 1;
  EXPECT_EQ(File->Read(File, &Size, Buffer), EFI_DEVICE_ERROR);
  Size = 2;
  EXPECT_EQ(File->Write(File, &Size, const_cast<char*>("!!")), EFI_SUCCESS);
  EXPECT_EQ(Size, 2u);
  // 5 old bytes, 2 zeros for offsets 5 and 6, and 2 written bytes make 9. The length is given
  // because the string would otherwise end at the first zero.
  EXPECT_EQ(Disk->Contents("EFI\\boot.txt"), std::string("hello\0\0!!", 9));
  EXPECT_EQ(File->Flush(File), EFI_SUCCESS);
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);

  // The same file through a read-only handle: the mode of the handle decides, so write and flush
  // are both denied although the file itself allows writing.
  ASSERT_EQ(Open(u"EFI\\boot.txt", Read, &File), EFI_SUCCESS);
  Size = 1;
  EXPECT_EQ(File->Write(File, &Size, Buffer), EFI_ACCESS_DENIED);
  EXPECT_EQ(File->Flush(File), EFI_ACCESS_DENIED);
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);
}

TEST_F(SimVolume, DirectoriesRefuseWritesAndPositionsButRewind) {
  EFI_FILE_PROTOCOL* Directory;
  // Opened for writing on purpose, so that the refusals below come from its being a directory and
  // not from the mode.
  ASSERT_EQ(Open(u"EFI", ReadWrite, &Directory), EFI_SUCCESS);
  UINTN Size = 1;
  EXPECT_EQ(Directory->Write(Directory, &Size, const_cast<char*>("x")), EFI_UNSUPPORTED);
  EXPECT_EQ(Directory->SetPosition(Directory, 1), EFI_UNSUPPORTED);
  EXPECT_EQ(Directory->SetPosition(Directory, EFI_FILE_POSITION_END), EFI_UNSUPPORTED);
  UINT64 Position;
  EXPECT_EQ(Directory->GetPosition(Directory, &Position), EFI_UNSUPPORTED);

  // Entries: ".", "..", then the directory's own, each as EFI_FILE_INFO.
  std::vector<std::string> Names;
  // The second pass works only if setting position 0 rewinds the listing. Names is cleared at the
  // start of each pass, so the final comparison checks what was read after the rewind.
  for (int Pass = 0; Pass < 2; ++Pass) {
    Names.clear();
    for (;;) {
      // A size of 0 asks about the next entry without taking it: EFI_BUFFER_TOO_SMALL brings the
      // size needed, while success with size 0 means that the listing is at its end.
      Size = 0;
      EFI_STATUS Status = Directory->Read(Directory, &Size, nullptr);
      if (Status == EFI_SUCCESS) {
        EXPECT_EQ(Size, 0u);
        break;
      }
      ASSERT_EQ(Status, EFI_BUFFER_TOO_SMALL);
      std::vector<UINT8> Buffer(Size);
      // One byte too few must fail, report the full size again and leave the listing where it was.
      // If it moved on, the next read would return a later entry and a name would be missing.
      UINTN Short = Size - 1;
      EXPECT_EQ(Directory->Read(Directory, &Short, Buffer.data()), EFI_BUFFER_TOO_SMALL);
      EXPECT_EQ(Short, Size);
      ASSERT_EQ(Directory->Read(Directory, &Size, Buffer.data()), EFI_SUCCESS);
      auto* Entry = reinterpret_cast<EFI_FILE_INFO*>(Buffer.data());
      EXPECT_EQ(Entry->Size, Size);
      Names.push_back(Narrow(Entry->FileName));
    }
    EXPECT_EQ(Directory->SetPosition(Directory, 0), EFI_SUCCESS);
  }
  EXPECT_EQ(Names, (std::vector<std::string>{".", "..", "boot.txt"}));
  EXPECT_EQ(Directory->Close(Directory), EFI_SUCCESS);
}

// Checks the information record in both directions: what GetInfo reports for a known file, then
// what SetInfo accepts through a writable handle and through a read-only one.
TEST_F(SimVolume, InfoCarriesSizesTimesAndAttributes) {
  // The three times differ in each date field, so a mix-up between them would show. The padding
  // fields are set to 0 because the comparison below is made on raw bytes.
  EFI_TIME Made = {2001, 2, 3, 4, 5, 6, 0, 7, 60, 1, 0};
  EFI_TIME Seen = {2002, 3, 4, 5, 6, 7, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0};
  EFI_TIME Changed = {2003, 4, 5, 6, 7, 8, 0, 0, -60, 0, 0};
  Disk->AddFile("big.bin", std::string(1000, 'x'), EFI_FILE_ARCHIVE | EFI_FILE_SYSTEM);
  EFI_FILE_PROTOCOL* File;
  ASSERT_EQ(Open(u"big.bin", ReadWrite, &File), EFI_SUCCESS);
  // After the open, which sets the last access as FAT does (FatBehaviour tests).
  Disk->SetTimes("big.bin", Made, Seen, Changed);
  std::vector<UINT8> Buffer = Info(File);
  auto* Record = reinterpret_cast<EFI_FILE_INFO*>(Buffer.data());
  // The name adds 16 bytes: seven characters and the terminating zero at two bytes each.
  EXPECT_EQ(Record->Size, EFI_FILE_INFO_HEADER_SIZE + sizeof(u"big.bin"));
  EXPECT_EQ(Record->FileSize, 1000u);
  // 1000 bytes take two clusters of the default 512.
  EXPECT_EQ(Record->PhysicalSize, 1024u);
  EXPECT_EQ(std::memcmp(&Record->CreateTime, &Made, sizeof Made), 0);
  EXPECT_EQ(std::memcmp(&Record->LastAccessTime, &Seen, sizeof Seen), 0);
  EXPECT_EQ(std::memcmp(&Record->ModificationTime, &Changed, sizeof Changed), 0);
  EXPECT_EQ(Record->Attribute, EFI_FILE_ARCHIVE | EFI_FILE_SYSTEM);
  EXPECT_EQ(std::u16string(Record->FileName), u"big.bin");

  // SetInfo: size, attributes and name at once; the directory bit stays.
  Record->FileSize = 10;
  Record->Attribute = EFI_FILE_HIDDEN;
  EXPECT_EQ(File->SetInfo(File, &EFI_FILE_INFO_ID, Buffer.size(), Record), EFI_SUCCESS);
  EXPECT_EQ(Disk->Contents("big.bin"), std::string(10, 'x'));
  EXPECT_EQ(Disk->Stat("big.bin")->Attribute, EFI_FILE_HIDDEN);
  // A file cannot be turned into a directory through its attributes.
  Record->Attribute = EFI_FILE_DIRECTORY;
  EXPECT_EQ(File->SetInfo(File, &EFI_FILE_INFO_ID, Buffer.size(), Record), EFI_ACCESS_DENIED);
  // The attribute goes back to a harmless value, so the buffer size is the only thing wrong with
  // the next call.
  Record->Attribute = 0;
  EXPECT_EQ(File->SetInfo(File, &EFI_FILE_INFO_ID, Buffer.size() - 2, Record),
            EFI_BAD_BUFFER_SIZE);  // the record says it is bigger than the buffer
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);

  // Opened for reading: the attributes may change, nothing else.
  ASSERT_EQ(Open(u"big.bin", Read, &File), EFI_SUCCESS);
  // Assigning a new vector can replace the storage, so Record has to be pointed at the buffer
  // again before it is used.
  Buffer = Info(File);
  Record = reinterpret_cast<EFI_FILE_INFO*>(Buffer.data());
  Record->Attribute = EFI_FILE_READ_ONLY;
  EXPECT_EQ(File->SetInfo(File, &EFI_FILE_INFO_ID, Buffer.size(), Record), EFI_SUCCESS);
  // The attribute change just made is in the record already, so the size, 10 to 0, is the only
  // difference and the reason for the refusal.
  Record->FileSize = 0;
  EXPECT_EQ(File->SetInfo(File, &EFI_FILE_INFO_ID, Buffer.size(), Record), EFI_ACCESS_DENIED);
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);
  EXPECT_EQ(Disk->Stat("big.bin")->Attribute, EFI_FILE_READ_ONLY);
}

// What the firmware's FAT driver does under the conformance application (on
// the real firmware in QEMU, tests/conformance), and the simulation with it.
class FatBehaviour : public SimVolume {
 protected:
  // A typed view into the caller's bytes, not a copy: it is valid only while that vector lives and
  // is not resized.
  EFI_FILE_INFO* Record(std::vector<UINT8>& Buffer) {
    return reinterpret_cast<EFI_FILE_INFO*>(Buffer.data());
  }
  // Opens the file anew, so it sees what remains after earlier handles were closed. The open does
  // not disturb the result, since a handle that wrote nothing adds no archive bit.
  UINT64 AttributeOf(const char16_t* Name) {
    EFI_FILE_PROTOCOL* File = nullptr;
    EXPECT_EQ(Open(Name, Read, &File), EFI_SUCCESS);
    std::vector<UINT8> Buffer = Info(File);
    EXPECT_EQ(File->Close(File), EFI_SUCCESS);
    return Record(Buffer)->Attribute;
  }
};

TEST_F(FatBehaviour, ArchiveComesWithTheCloseOfAHandleThatWrote) {
  // Real firmware: a file made with attributes 0 and written showed no archive
  // bit before its close and had it after; one that was only opened kept 0.
  EFI_FILE_PROTOCOL* File;
  ASSERT_EQ(Open(u"new.txt", Create, &File, 0), EFI_SUCCESS);
  UINTN Size = 3;
  ASSERT_EQ(File->Write(File, &Size, const_cast<char*>("abc")), EFI_SUCCESS);
  // Read through the handle that wrote, before any flush or close, while the archive bit is still
  // due.
  std::vector<UINT8> Before = Info(File);
  EXPECT_EQ(Record(Before)->Attribute, 0u) << "not at the write";
  EXPECT_EQ(File->Flush(File), EFI_SUCCESS);
  EXPECT_EQ(Disk->Stat("new.txt")->Attribute, EFI_FILE_ARCHIVE) << "at the flush";
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);

  // The counterpart: created but never written, so closing it adds no archive bit.
  ASSERT_EQ(Open(u"quiet.txt", Create, &File, 0), EFI_SUCCESS);
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);
  EXPECT_EQ(AttributeOf(u"quiet.txt"), 0u);

  // A new directory is written at once (its "." and ".."): archived at its close.
  ASSERT_EQ(Open(u"made", Create, &File, EFI_FILE_DIRECTORY), EFI_SUCCESS);
  // This local hides the fixture's Open for the rest of the body, which is why the last check goes
  // through AttributeOf.
  std::vector<UINT8> Open = Info(File);
  EXPECT_EQ(Record(Open)->Attribute, EFI_FILE_DIRECTORY);
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);
  EXPECT_EQ(AttributeOf(u"made"), EFI_FILE_DIRECTORY | EFI_FILE_ARCHIVE);
}

TEST_F(FatBehaviour, DirectoriesTakeWholeClusters) {
  // Real firmware, 2 KiB clusters: a new directory reported 2048 bytes, the
  // directory that had held many entries 16384.
  VolumeOptions Options;
  Options.ClusterSize = 2048;
  // A second volume beside the fixture's, so that 2048-byte clusters can be compared with the
  // default on Disk.
  Volume& Big = Fw.AddVolume(Options);
  Big.AddDirectory("few");
  Big.AddFile("few/a.txt", "a");
  Big.AddDirectory("many");
  for (int Index = 0; Index < 100; ++Index) {
    // The names are 29 or 30 characters long. A FAT long-name entry holds 13, so each name needs
    // three of them besides its short entry.
    Big.AddFile("many/a-file-with-a-long-name-" + std::to_string(Index) + ".txt", "x");
  }
  // A handful of entries of 32 bytes fit easily into one cluster.
  EXPECT_EQ(Big.Stat("few")->FileSize, 2048u);
  // 2 + 100 entries of 1 + 3 long-name parts: 402 entries of 32 bytes.
  EXPECT_EQ(Big.Stat("many")->FileSize, 14336u);
  EXPECT_EQ(Disk->Stat("Empty")->FileSize, 512u) << "one cluster of the default 512";
  EFI_FILE_PROTOCOL* Directory;
  ASSERT_EQ(Open(u"Empty", Read, &Directory), EFI_SUCCESS);
  std::vector<UINT8> Buffer = Info(Directory);
  EXPECT_EQ(Record(Buffer)->FileSize, 512u);
  EXPECT_EQ(Record(Buffer)->PhysicalSize, 512u);
  // SetInfo with the size as reported is no resize.
  Record(Buffer)->Attribute = EFI_FILE_DIRECTORY | EFI_FILE_HIDDEN;
  EXPECT_EQ(Directory->SetInfo(Directory, &EFI_FILE_INFO_ID, Buffer.size(), Record(Buffer)),
            EFI_SUCCESS);
  // 1024 is not the 512 that the directory reports, so this asks for a resize and is denied.
  Record(Buffer)->FileSize = 1024;
  EXPECT_EQ(Directory->SetInfo(Directory, &EFI_FILE_INFO_ID, Buffer.size(), Record(Buffer)),
            EFI_ACCESS_DENIED);
  EXPECT_EQ(Directory->Close(Directory), EFI_SUCCESS);

  // Real firmware: the "." and ".." entries of an archived directory listed
  // with the directory bit alone.
  Disk->AddDirectory("Empty/Inner", EFI_FILE_ARCHIVE);
  ASSERT_EQ(Open(u"Empty\\Inner", Read, &Directory), EFI_SUCCESS);
  // Each read moves on by one entry, so the names must stand in the order in which the directory
  // lists them. The archive bit given to Inner must not show up in either.
  for (const char16_t* Dot : {u".", u".."}) {
    std::vector<UINT8> Entry(256);
    UINTN Size = Entry.size();
    ASSERT_EQ(Directory->Read(Directory, &Size, Entry.data()), EFI_SUCCESS);
    EXPECT_EQ(std::u16string(Record(Entry)->FileName), Dot);
    EXPECT_EQ(Record(Entry)->Attribute, EFI_FILE_DIRECTORY);
  }
  EXPECT_EQ(Directory->Close(Directory), EFI_SUCCESS);
}

TEST_F(FatBehaviour, TheLastAccessIsTheDayOfTheLastOpen) {
  // Real firmware: a fresh file's access time was midnight of the day; one
  // given to SetInfo read back as that day at once, on the same handle.
  Fw.SetClock({2026, 12, 22, 9, 8, 7, 0, 500, EFI_UNSPECIFIED_TIMEZONE, 0, 0});
  // The date of the clock set above with the time of day zeroed, which is all that FAT keeps of an
  // access.
  const EFI_TIME Day = {2026, 12, 22, 0, 0, 0, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0};
  EFI_FILE_PROTOCOL* File;
  ASSERT_EQ(Open(u"EFI\\boot.txt", ReadWrite, &File), EFI_SUCCESS);
  std::vector<UINT8> Buffer = Info(File);
  EXPECT_EQ(std::memcmp(&Record(Buffer)->LastAccessTime, &Day, sizeof Day), 0);
  Record(Buffer)->LastAccessTime = {2021, 7, 4, 10, 20, 30, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0};
  EXPECT_EQ(File->SetInfo(File, &EFI_FILE_INFO_ID, Buffer.size(), Record(Buffer)), EFI_SUCCESS);
  // Asked again on the same handle: SetInfo reported success, yet the day of the open is still
  // there and not the one from 2021.
  std::vector<UINT8> After = Info(File);
  EXPECT_EQ(std::memcmp(&Record(After)->LastAccessTime, &Day, sizeof Day), 0) << "not kept";
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);
  // A handle opened for reading may give another access time: nothing changes.
  ASSERT_EQ(Open(u"EFI\\boot.txt", Read, &File), EFI_SUCCESS);
  Buffer = Info(File);
  Record(Buffer)->LastAccessTime.Year = 2020;
  // A changed access time is accepted here, whereas a changed file size on such a handle is
  // denied.
  EXPECT_EQ(File->SetInfo(File, &EFI_FILE_INFO_ID, Buffer.size(), Record(Buffer)), EFI_SUCCESS);
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);
}

// The rows run in order on one file, and some results depend on the row before: the 1980 row keeps
// the year 2021 from the first, and the refused row leaves what the 2108 row stored. Moving or
// adding a row can change the expected values.
TEST_F(FatBehaviour, SetInfoStoresTimesAsFatDoes) {
  // Each row: the modification time given, the one read back, as the real
  // firmware answered them one after another on one file.
  struct Row {
    const char* Why;
    EFI_TIME Given;
    EFI_STATUS Status;
    EFI_TIME Stored;
  };
  // Fills the fields that do not matter here with zeros and an unspecified time zone, so that
  // whole records can be compared byte by byte.
  auto Time = [](UINT16 Year, UINT8 Month, UINT8 Day, UINT8 Hour, UINT8 Minute, UINT8 Second) {
    return EFI_TIME{Year, Month, Day, Hour, Minute, Second, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0};
  };
  const Row Rows[] = {
      {"plain", Time(2021, 11, 7, 2, 30, 0), EFI_SUCCESS, Time(2021, 11, 7, 2, 30, 0)},
      {"1980 keeps the year held", Time(1980, 1, 1, 0, 0, 0), EFI_SUCCESS,
       Time(2021, 1, 1, 0, 0, 0)},
      {"odd second rounded down", Time(2021, 6, 1, 12, 0, 1), EFI_SUCCESS,
       Time(2021, 6, 1, 12, 0, 0)},
      {"after 2107", Time(2108, 1, 1, 0, 0, 0), EFI_SUCCESS, Time(2107, 1, 1, 0, 0, 0)},
      {"before 1980 refused", Time(1979, 12, 31, 23, 59, 58), EFI_INVALID_PARAMETER,
       Time(2107, 1, 1, 0, 0, 0)},
  };
  EFI_FILE_PROTOCOL* File;
  ASSERT_EQ(Open(u"EFI\\boot.txt", ReadWrite, &File), EFI_SUCCESS);
  for (const Row& Each : Rows) {
    SCOPED_TRACE(Each.Why);
    // Fetched anew for each row, so that the modification time is the only field that differs from
    // what the file holds.
    std::vector<UINT8> Buffer = Info(File);
    Record(Buffer)->ModificationTime = Each.Given;
    EXPECT_EQ(File->SetInfo(File, &EFI_FILE_INFO_ID, Buffer.size(), Record(Buffer)), Each.Status);
    // Read from the volume itself and checked for the refused row too, where the old time must
    // have survived. The casts below make the one-byte fields print as numbers and not as
    // characters.
    EFI_TIME Held = Disk->Stat("EFI\\boot.txt")->ModificationTime;
    EXPECT_EQ(std::memcmp(&Held, &Each.Stored, sizeof Held), 0)
        << Held.Year << "-" << int(Held.Month) << "-" << int(Held.Day) << " " << int(Held.Hour)
        << ":" << int(Held.Minute) << ":" << int(Held.Second);
  }
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);
}

// What U-Boot's FAT driver does under the conformance application (on U-Boot
// in QEMU), and the simulation with FatDriver::UBoot.
class UBootFatBehaviour : public FatBehaviour {
 protected:
  // The base must run first, because Disk is null until it has added the volume. The driver is
  // switched only afterwards, so the fixture's files and root handle were made under the default
  // one.
  void SetUp() override {
    FatBehaviour::SetUp();
    Disk->Options().Driver = FatDriver::UBoot;
  }
  // A missing file gives "(none)", which keeps it apart from an empty one in a comparison.
  std::string Contents(const char* Path) { return Disk->Contents(Path).value_or("(none)"); }
};

// Compares two views of one file: what GetInfo tells the caller, mostly zeros, and what Stat finds
// stored on the volume.
TEST_F(UBootFatBehaviour, InformationHasNoTimesNoAttributesAndNoDirectorySize) {
  Fw.SetClock({2026, 12, 22, 9, 8, 7, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0});
  Disk->AddFile("archived.txt", "12345", EFI_FILE_ARCHIVE | EFI_FILE_HIDDEN);
  EFI_FILE_PROTOCOL* File;
  ASSERT_EQ(Open(u"archived.txt", ReadWrite, &File), EFI_SUCCESS);
  std::vector<UINT8> Buffer = Info(File);
  const EFI_TIME Zero = {};
  // The file was added with the archive and hidden bits, but this driver reports neither.
  EXPECT_EQ(Record(Buffer)->Attribute, 0u);
  EXPECT_EQ(Record(Buffer)->FileSize, 5u);
  EXPECT_EQ(Record(Buffer)->PhysicalSize, 5u) << "the size, not whole clusters";
  EXPECT_EQ(std::memcmp(&Record(Buffer)->ModificationTime, &Zero, sizeof Zero), 0);
  EXPECT_EQ(std::memcmp(&Record(Buffer)->CreateTime, &Zero, sizeof Zero), 0);
  // New attributes and times, even of 1979, are taken and not kept.
  Record(Buffer)->Attribute = EFI_FILE_READ_ONLY;
  // The default driver refuses a year before 1980 with EFI_INVALID_PARAMETER; this one reports
  // success.
  Record(Buffer)->ModificationTime = {1979, 12, 31, 23, 59, 58, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0};
  EXPECT_EQ(File->SetInfo(File, &EFI_FILE_INFO_ID, Buffer.size(), Record(Buffer)), EFI_SUCCESS);
  // Stat shows the attributes from AddFile unchanged, and the year is still that of the clock set
  // at the top, so the accepted values went nowhere.
  EXPECT_EQ(Disk->Stat("archived.txt")->Attribute, EFI_FILE_ARCHIVE | EFI_FILE_HIDDEN);
  EXPECT_EQ(Disk->Stat("archived.txt")->ModificationTime.Year, 2026);
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);

  ASSERT_EQ(Open(u"EFI", Read, &File), EFI_SUCCESS);
  Buffer = Info(File);
  EXPECT_EQ(Record(Buffer)->Attribute, EFI_FILE_DIRECTORY);
  EXPECT_EQ(Record(Buffer)->FileSize, 0u);
  EXPECT_EQ(Record(Buffer)->PhysicalSize, 0u);
  // A directory read gives the attributes as kept; "." and ".." are archived.
  std::vector<UINT8> Entry(256);
  for (const char16_t* Name : {u".", u"..", u"boot.txt"}) {
    // Read replaces Size with the length of the entry, so the full capacity is set again for each
    // one.
    UINTN Size = Entry.size();
    ASSERT_EQ(File->Read(File, &Size, Entry.data()), EFI_SUCCESS);
    EXPECT_EQ(std::u16string(Record(Entry)->FileName), Name);
    EXPECT_EQ(Record(Entry)->Attribute,
              Name[0] == u'.' ? EFI_FILE_DIRECTORY | EFI_FILE_ARCHIVE : EFI_FILE_ARCHIVE);
  }
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);
}

// Three departures from the default driver on one file of 10 bytes: a write cuts off what follows
// it, a write past the end fails and fills no gap, and a read of size 0 returns data.
TEST_F(UBootFatBehaviour, AWriteEndsTheFileAndAReadOfNoBytesReadsTheRest) {
  Disk->AddFile("data.txt", "0123456789");
  EFI_FILE_PROTOCOL* File;
  ASSERT_EQ(Open(u"data.txt", ReadWrite, &File), EFI_SUCCESS);
  UINTN Size = 0;
  ASSERT_EQ(File->SetPosition(File, 4), EFI_SUCCESS);
  EXPECT_EQ(File->Write(File, &Size, nullptr), EFI_INVALID_PARAMETER)
      << "a null buffer is refused even for no bytes";
  // An empty string is a valid pointer, so a write of no bytes passes here where null was refused.
  // The position stays at 4.
  ASSERT_EQ(File->Write(File, &Size, const_cast<char*>("")), EFI_SUCCESS);
  EXPECT_EQ(Contents("data.txt"), "0123456789") << "a write of no bytes changes nothing";
  Size = 2;
  // Two bytes at offset 4 end the file at 6: "0123" is kept, "ab" is written and "6789" is lost.
  ASSERT_EQ(File->Write(File, &Size, const_cast<char*>("ab")), EFI_SUCCESS);
  EXPECT_EQ(Contents("data.txt"), "0123ab") << "what followed the written bytes is gone";
  // A write that starts past the end writes nothing.
  ASSERT_EQ(File->SetPosition(File, 9), EFI_SUCCESS);
  Size = 1;
  // Offset 9 lies beyond the 6 bytes left. The default driver would fill the gap with zeros and
  // succeed.
  EXPECT_EQ(File->Write(File, &Size, const_cast<char*>("Z")), EFI_DEVICE_ERROR);
  EXPECT_EQ(Contents("data.txt"), "0123ab");
  // A read of no bytes delivers the rest of the file, past the size given.
  char Buffer[16];
  // The fill character shows where the delivery stops: from position 1 of 6 bytes five arrive, and
  // the sixth place still holds '#'. The buffer must have room for the whole rest, as the size
  // passed in is no limit.
  std::memset(Buffer, '#', sizeof Buffer);
  ASSERT_EQ(File->SetPosition(File, 1), EFI_SUCCESS);
  Size = 0;
  EXPECT_EQ(File->Read(File, &Size, Buffer), EFI_SUCCESS);
  EXPECT_EQ(Size, 5u);
  EXPECT_EQ(std::string(Buffer, 6), "123ab#");
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);
}

TEST_F(UBootFatBehaviour, NamesBeyondAsciiOrWithALeadingDotFromAnotherSystemAreNotFound) {
  // The literal is split because the 'e' after \xE9 would otherwise be read as another hex digit
  // of the escape.
  Disk->AddFile("host/Donn\xE9" "es.txt", "x");
  Disk->AddFile("host/.hidden/in.txt", "x");
  Disk->AddFile("host/plain/in.txt", "x");
  EFI_FILE_PROTOCOL* File;
  EXPECT_EQ(Open(u"host\\Donn\u00e9es.txt", Read, &File), EFI_NOT_FOUND);
  // The dot is on a directory in the middle of the path, which is enough to make the file below it
  // unreachable.
  EXPECT_EQ(Open(u"host\\.hidden\\in.txt", Read, &File), EFI_NOT_FOUND);
  // The control case: the same depth with plain names opens, so the failures above come from the
  // names.
  ASSERT_EQ(Open(u"host\\plain\\in.txt", Read, &File), EFI_SUCCESS);
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);
  // Its own such names it finds.
  for (const char16_t* Name : {u"caf\u00e9", u".dot"}) {
    // Created through the driver and not placed on the volume by AddFile; that difference decides
    // whether the later open finds it.
    ASSERT_EQ(Open(Name, Create, &File, EFI_FILE_DIRECTORY), EFI_SUCCESS);
    EXPECT_EQ(File->Close(File), EFI_SUCCESS);
    ASSERT_EQ(Open(Name, Read, &File), EFI_SUCCESS);
    EXPECT_EQ(File->Close(File), EFI_SUCCESS);
  }
}

// The rows depend on their order: EFI can only be refused as not empty while boot.txt is still in
// it, and the third row then deletes that file.
TEST_F(SimVolume, DeleteClosesTheHandleEvenWhenItCannotDelete) {
  struct Row {
    const char16_t* Name;
    UINT64 Mode;
    EFI_STATUS Expected;
  } Rows[] = {
      {u"EFI\\boot.txt", Read, EFI_WARN_DELETE_FAILURE},  // opened for reading
      {u"EFI", ReadWrite, EFI_WARN_DELETE_FAILURE},       // not empty
      {u"EFI\\boot.txt", ReadWrite, EFI_SUCCESS},
      {u"Empty", ReadWrite, EFI_SUCCESS},
  };
  for (const Row& Case : Rows) {
    EFI_FILE_PROTOCOL* Handle;
    ASSERT_EQ(Open(Case.Name, Case.Mode, &Handle), EFI_SUCCESS);
    // Delete ends the handle whatever it returns, so there is no Close here, and calling one would
    // use a handle that is gone.
    EXPECT_EQ(Handle->Delete(Handle), Case.Expected) << Narrow(Case.Name);
    EXPECT_EQ(Disk->OpenHandles(), 1u) << "only the root is left open";
    EXPECT_EQ(Disk->Exists(Narrow(Case.Name)), Case.Expected != EFI_SUCCESS);
  }
  // The root cannot be deleted, but its handle is closed all the same. Setting Root to null keeps
  // TearDown from closing it a second time.
  EXPECT_EQ(Root->Delete(Root), EFI_WARN_DELETE_FAILURE);
  Root = nullptr;
}

}  // namespace
