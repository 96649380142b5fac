// Self-tests of the simulated firmware: the behaviours of the file protocol, the
// handle database, the pool and the shells that the system's tests rely on.
#include <gtest/gtest.h>

#include <cstring>

#include "simfw/simfw.h"

namespace {

using namespace sim;

constexpr UINT64 Read = EFI_FILE_MODE_READ;
constexpr UINT64 ReadWrite = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
constexpr UINT64 Create = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE;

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
    if (Root != nullptr) {
      EXPECT_EQ(Root->Close(Root), EFI_SUCCESS);
    }
    EXPECT_EQ(Fw.OpenFileHandles(), 0u);
    EXPECT_EQ(Fw.Problems(), "");
  }
  EFI_STATUS Open(const char16_t* Name, UINT64 Mode, EFI_FILE_PROTOCOL** Handle,
                  UINT64 Attributes = 0, EFI_FILE_PROTOCOL* From = nullptr) {
    From = From != nullptr ? From : Root;
    return From->Open(From, Handle, const_cast<CHAR16*>(Name), Mode, Attributes);
  }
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
    if (Case.Expected == EFI_SUCCESS) {
      EXPECT_EQ(Handle->Close(Handle), EFI_SUCCESS);
    }
  }
  EXPECT_FALSE(Disk->Exists("new.txt"));
  EXPECT_FALSE(Disk->Exists("nodir"));
}

// A name inside a device-path node may lie at an odd address; the firmware on
// x86 reads it there all the same.
TEST_F(SimVolume, OpenReadsANameAtAnOddAddress) {
  const char16_t Name[] = u"EFI\\boot.txt";
  std::vector<UINT8> Bytes(1 + sizeof Name);
  std::memcpy(Bytes.data() + 1, Name, sizeof Name);
  EFI_FILE_PROTOCOL* Handle = nullptr;
  ASSERT_EQ(Root->Open(Root, &Handle, reinterpret_cast<CHAR16*>(Bytes.data() + 1), Read, 0),
            EFI_SUCCESS);
  EXPECT_EQ(Fw.Calls("File.Open").back().Text, u"EFI\\boot.txt");
  EXPECT_EQ(Handle->Close(Handle), EFI_SUCCESS);
}

TEST_F(SimVolume, CreateMakesFilesWithTheirAttributesAndDirectoriesOnRequest) {
  EFI_FILE_PROTOCOL* Handle;
  ASSERT_EQ(Open(u"EFI\\new.txt", Create, &Handle, EFI_FILE_HIDDEN), EFI_SUCCESS);
  EXPECT_EQ(Handle->Close(Handle), EFI_SUCCESS);
  EXPECT_EQ(Disk->Stat("EFI/new.txt")->Attribute, EFI_FILE_HIDDEN) << "nothing written, no archive";
  ASSERT_EQ(Open(u"Made", Create, &Handle, EFI_FILE_DIRECTORY), EFI_SUCCESS);
  // Relative to the handle it is opened from.
  EFI_FILE_PROTOCOL* Inner;
  ASSERT_EQ(Open(u"inner.txt", Create, &Inner, 0, Handle), EFI_SUCCESS);
  EXPECT_EQ(Inner->Close(Inner), EFI_SUCCESS);
  EXPECT_EQ(Handle->Close(Handle), EFI_SUCCESS);
  EXPECT_TRUE(Disk->IsDirectory("Made"));
  EXPECT_TRUE(Disk->Exists("Made\\inner.txt"));
  // Create of an existing file opens it as it is.
  ASSERT_EQ(Open(u"EFI\\boot.txt", Create, &Handle), EFI_SUCCESS);
  EXPECT_EQ(Handle->Close(Handle), EFI_SUCCESS);
  EXPECT_EQ(Disk->Contents("EFI\\boot.txt"), "hello");
}

TEST_F(SimVolume, WriteProtectedMediaRefusesEveryWrite) {
  Disk->Options().ReadOnly = true;
  EFI_FILE_PROTOCOL* Handle;
  EXPECT_EQ(Open(u"EFI\\boot.txt", ReadWrite, &Handle), EFI_WRITE_PROTECTED);
  EXPECT_EQ(Open(u"new.txt", Create, &Handle), EFI_WRITE_PROTECTED);
  EXPECT_EQ(Open(u"EFI\\boot.txt", Read, &Handle), EFI_SUCCESS);
  EXPECT_EQ(Handle->Close(Handle), EFI_SUCCESS);
}

TEST_F(SimVolume, ReadsWritesAndPositions) {
  EFI_FILE_PROTOCOL* File;
  ASSERT_EQ(Open(u"EFI\\boot.txt", ReadWrite, &File), EFI_SUCCESS);
  char Buffer[16] = {};
  UINTN Size = 3;
  EXPECT_EQ(File->Read(File, &Size, Buffer), EFI_SUCCESS);
  EXPECT_EQ(Size, 3u);
  EXPECT_EQ(std::string(Buffer, 3), "hel");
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
  EXPECT_EQ(Disk->Contents("EFI\\boot.txt"), std::string("hello\0\0!!", 9));
  EXPECT_EQ(File->Flush(File), EFI_SUCCESS);
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);

  ASSERT_EQ(Open(u"EFI\\boot.txt", Read, &File), EFI_SUCCESS);
  Size = 1;
  EXPECT_EQ(File->Write(File, &Size, Buffer), EFI_ACCESS_DENIED);
  EXPECT_EQ(File->Flush(File), EFI_ACCESS_DENIED);
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);
}

TEST_F(SimVolume, DirectoriesRefuseWritesAndPositionsButRewind) {
  EFI_FILE_PROTOCOL* Directory;
  ASSERT_EQ(Open(u"EFI", ReadWrite, &Directory), EFI_SUCCESS);
  UINTN Size = 1;
  EXPECT_EQ(Directory->Write(Directory, &Size, const_cast<char*>("x")), EFI_UNSUPPORTED);
  EXPECT_EQ(Directory->SetPosition(Directory, 1), EFI_UNSUPPORTED);
  EXPECT_EQ(Directory->SetPosition(Directory, EFI_FILE_POSITION_END), EFI_UNSUPPORTED);
  UINT64 Position;
  EXPECT_EQ(Directory->GetPosition(Directory, &Position), EFI_UNSUPPORTED);

  // Entries: ".", "..", then the directory's own, each as EFI_FILE_INFO.
  std::vector<std::string> Names;
  for (int Pass = 0; Pass < 2; ++Pass) {
    Names.clear();
    for (;;) {
      Size = 0;
      EFI_STATUS Status = Directory->Read(Directory, &Size, nullptr);
      if (Status == EFI_SUCCESS) {
        EXPECT_EQ(Size, 0u);
        break;
      }
      ASSERT_EQ(Status, EFI_BUFFER_TOO_SMALL);
      std::vector<UINT8> Buffer(Size);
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

TEST_F(SimVolume, InfoCarriesSizesTimesAndAttributes) {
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
  EXPECT_EQ(Record->Size, EFI_FILE_INFO_HEADER_SIZE + sizeof(u"big.bin"));
  EXPECT_EQ(Record->FileSize, 1000u);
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
  Record->Attribute = EFI_FILE_DIRECTORY;
  EXPECT_EQ(File->SetInfo(File, &EFI_FILE_INFO_ID, Buffer.size(), Record), EFI_ACCESS_DENIED);
  Record->Attribute = 0;
  EXPECT_EQ(File->SetInfo(File, &EFI_FILE_INFO_ID, Buffer.size() - 2, Record),
            EFI_BAD_BUFFER_SIZE);  // the record says it is bigger than the buffer
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);

  // Opened for reading: the attributes may change, nothing else.
  ASSERT_EQ(Open(u"big.bin", Read, &File), EFI_SUCCESS);
  Buffer = Info(File);
  Record = reinterpret_cast<EFI_FILE_INFO*>(Buffer.data());
  Record->Attribute = EFI_FILE_READ_ONLY;
  EXPECT_EQ(File->SetInfo(File, &EFI_FILE_INFO_ID, Buffer.size(), Record), EFI_SUCCESS);
  Record->FileSize = 0;
  EXPECT_EQ(File->SetInfo(File, &EFI_FILE_INFO_ID, Buffer.size(), Record), EFI_ACCESS_DENIED);
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);
  EXPECT_EQ(Disk->Stat("big.bin")->Attribute, EFI_FILE_READ_ONLY);
}

// What the firmware's FAT driver does under the conformance application (on
// the real firmware in QEMU, tests/conformance), and the simulation with it.
class FatBehaviour : public SimVolume {
 protected:
  EFI_FILE_INFO* Record(std::vector<UINT8>& Buffer) {
    return reinterpret_cast<EFI_FILE_INFO*>(Buffer.data());
  }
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
  std::vector<UINT8> Before = Info(File);
  EXPECT_EQ(Record(Before)->Attribute, 0u) << "not at the write";
  EXPECT_EQ(File->Flush(File), EFI_SUCCESS);
  EXPECT_EQ(Disk->Stat("new.txt")->Attribute, EFI_FILE_ARCHIVE) << "at the flush";
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);

  ASSERT_EQ(Open(u"quiet.txt", Create, &File, 0), EFI_SUCCESS);
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);
  EXPECT_EQ(AttributeOf(u"quiet.txt"), 0u);

  // A new directory is written at once (its "." and ".."): archived at its close.
  ASSERT_EQ(Open(u"made", Create, &File, EFI_FILE_DIRECTORY), EFI_SUCCESS);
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
  Volume& Big = Fw.AddVolume(Options);
  Big.AddDirectory("few");
  Big.AddFile("few/a.txt", "a");
  Big.AddDirectory("many");
  for (int Index = 0; Index < 100; ++Index) {
    Big.AddFile("many/a-file-with-a-long-name-" + std::to_string(Index) + ".txt", "x");
  }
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
  Record(Buffer)->FileSize = 1024;
  EXPECT_EQ(Directory->SetInfo(Directory, &EFI_FILE_INFO_ID, Buffer.size(), Record(Buffer)),
            EFI_ACCESS_DENIED);
  EXPECT_EQ(Directory->Close(Directory), EFI_SUCCESS);

  // Real firmware: the "." and ".." entries of an archived directory listed
  // with the directory bit alone.
  Disk->AddDirectory("Empty/Inner", EFI_FILE_ARCHIVE);
  ASSERT_EQ(Open(u"Empty\\Inner", Read, &Directory), EFI_SUCCESS);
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
  const EFI_TIME Day = {2026, 12, 22, 0, 0, 0, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0};
  EFI_FILE_PROTOCOL* File;
  ASSERT_EQ(Open(u"EFI\\boot.txt", ReadWrite, &File), EFI_SUCCESS);
  std::vector<UINT8> Buffer = Info(File);
  EXPECT_EQ(std::memcmp(&Record(Buffer)->LastAccessTime, &Day, sizeof Day), 0);
  Record(Buffer)->LastAccessTime = {2021, 7, 4, 10, 20, 30, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0};
  EXPECT_EQ(File->SetInfo(File, &EFI_FILE_INFO_ID, Buffer.size(), Record(Buffer)), EFI_SUCCESS);
  std::vector<UINT8> After = Info(File);
  EXPECT_EQ(std::memcmp(&Record(After)->LastAccessTime, &Day, sizeof Day), 0) << "not kept";
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);
  // A handle opened for reading may give another access time: nothing changes.
  ASSERT_EQ(Open(u"EFI\\boot.txt", Read, &File), EFI_SUCCESS);
  Buffer = Info(File);
  Record(Buffer)->LastAccessTime.Year = 2020;
  EXPECT_EQ(File->SetInfo(File, &EFI_FILE_INFO_ID, Buffer.size(), Record(Buffer)), EFI_SUCCESS);
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);
}

TEST_F(FatBehaviour, SetInfoStoresTimesAsFatDoes) {
  // Each row: the modification time given, the one read back, as the real
  // firmware answered them one after another on one file.
  struct Row {
    const char* Why;
    EFI_TIME Given;
    EFI_STATUS Status;
    EFI_TIME Stored;
  };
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
    std::vector<UINT8> Buffer = Info(File);
    Record(Buffer)->ModificationTime = Each.Given;
    EXPECT_EQ(File->SetInfo(File, &EFI_FILE_INFO_ID, Buffer.size(), Record(Buffer)), Each.Status);
    EFI_TIME Held = Disk->Stat("EFI\\boot.txt")->ModificationTime;
    EXPECT_EQ(std::memcmp(&Held, &Each.Stored, sizeof Held), 0)
        << Held.Year << "-" << int(Held.Month) << "-" << int(Held.Day) << " " << int(Held.Hour)
        << ":" << int(Held.Minute) << ":" << int(Held.Second);
  }
  EXPECT_EQ(File->Close(File), EFI_SUCCESS);
}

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
    EXPECT_EQ(Handle->Delete(Handle), Case.Expected) << Narrow(Case.Name);
    EXPECT_EQ(Disk->OpenHandles(), 1u) << "only the root is left open";
    EXPECT_EQ(Disk->Exists(Narrow(Case.Name)), Case.Expected != EFI_SUCCESS);
  }
  EXPECT_EQ(Root->Delete(Root), EFI_WARN_DELETE_FAILURE);
  Root = nullptr;
}

TEST(SimFirmware, HandleDatabaseRecordsOpensAndClosesOnlyThose) {
  Firmware Fw;
  int Interface = 0;
  EFI_HANDLE Handle = Fw.InstallProtocol(nullptr, EFI_SHELL_PROTOCOL_GUID, &Interface);
  EFI_BOOT_SERVICES* Bs = Fw.BootServices();
  VOID* Found = nullptr;
  EXPECT_EQ(Bs->CloseProtocol(Handle, &EFI_SHELL_PROTOCOL_GUID, Fw.ImageHandle(), nullptr),
            EFI_NOT_FOUND);
  ASSERT_EQ(Bs->OpenProtocol(Handle, &EFI_SHELL_PROTOCOL_GUID, &Found, Fw.ImageHandle(), nullptr,
                             EFI_OPEN_PROTOCOL_GET_PROTOCOL),
            EFI_SUCCESS);
  EXPECT_EQ(Found, &Interface);
  EXPECT_EQ(Fw.OpenCount(Handle, EFI_SHELL_PROTOCOL_GUID), 1u);
  EXPECT_EQ(Bs->OpenProtocol(Fw.ImageHandle(), &EFI_SHELL_PROTOCOL_GUID, &Found, Fw.ImageHandle(),
                             nullptr, EFI_OPEN_PROTOCOL_GET_PROTOCOL),
            EFI_UNSUPPORTED);
  EXPECT_EQ(Found, nullptr);
  // Another agent's close finds nothing; the opener's close succeeds once.
  EXPECT_EQ(Bs->CloseProtocol(Handle, &EFI_SHELL_PROTOCOL_GUID, Handle, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(Bs->CloseProtocol(Handle, &EFI_SHELL_PROTOCOL_GUID, Fw.ImageHandle(), nullptr),
            EFI_SUCCESS);
  EXPECT_EQ(Bs->CloseProtocol(Handle, &EFI_SHELL_PROTOCOL_GUID, Fw.ImageHandle(), nullptr),
            EFI_NOT_FOUND);

  std::vector<Call> Closes = Fw.Calls("CloseProtocol");
  ASSERT_EQ(Closes.size(), 4u);
  EXPECT_EQ(Closes[2].Target, Handle);
  EXPECT_TRUE(SameGuid(Closes[2].Guid, EFI_SHELL_PROTOCOL_GUID));
  EXPECT_EQ(Closes[2].Agent, Fw.ImageHandle());
  EXPECT_EQ(Closes[2].Status, EFI_SUCCESS);
  EXPECT_EQ(Fw.CallNames(), (std::vector<std::string>{"CloseProtocol", "OpenProtocol",
                                                      "OpenProtocol", "CloseProtocol",
                                                      "CloseProtocol", "CloseProtocol"}));
}

TEST(SimFirmware, LocateHandleAsksForRoomFirst) {
  Firmware Fw;
  int A = 0, B = 0;
  EFI_HANDLE First = Fw.InstallProtocol(nullptr, EFI_SHELL_ENVIRONMENT2_GUID, &A);
  EFI_HANDLE Second = Fw.InstallProtocol(nullptr, EFI_SHELL_ENVIRONMENT2_GUID, &B);
  EFI_BOOT_SERVICES* Bs = Fw.BootServices();
  UINTN Size = 0;
  EXPECT_EQ(Bs->LocateHandle(ByProtocol, &EFI_SHELL_ENVIRONMENT2_GUID, nullptr, &Size, nullptr),
            EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 2 * sizeof(EFI_HANDLE));
  EFI_HANDLE Found[3] = {};
  Size = sizeof Found;
  EXPECT_EQ(Bs->LocateHandle(ByProtocol, &EFI_SHELL_ENVIRONMENT2_GUID, nullptr, &Size, Found),
            EFI_SUCCESS);
  EXPECT_EQ(Size, 2 * sizeof(EFI_HANDLE));
  EXPECT_EQ(Found[0], First);
  EXPECT_EQ(Found[1], Second);
  Size = sizeof Found;
  EXPECT_EQ(Bs->LocateHandle(ByProtocol, &EFI_SHELL_PROTOCOL_GUID, nullptr, &Size, Found),
            EFI_NOT_FOUND);
}

// What a non-conforming firmware may answer, and what UEFI itself allows: a
// protocol installed with a null interface is there, opened with success and null.
TEST(SimFirmware, OddAnswersAndNullInterfaces) {
  Firmware Fw;
  EFI_HANDLE Handle = Fw.InstallProtocol(nullptr, EFI_SHELL_ENVIRONMENT2_GUID, nullptr);
  EFI_BOOT_SERVICES* Bs = Fw.BootServices();
  int Marker = 0;
  VOID* Found = &Marker;
  EXPECT_EQ(Bs->OpenProtocol(Handle, &EFI_SHELL_ENVIRONMENT2_GUID, &Found, Fw.ImageHandle(),
                             nullptr, EFI_OPEN_PROTOCOL_GET_PROTOCOL),
            EFI_SUCCESS);
  EXPECT_EQ(Found, nullptr);
  Found = &Marker;
  EXPECT_EQ(Bs->LocateProtocol(&EFI_SHELL_ENVIRONMENT2_GUID, nullptr, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, nullptr);
  EXPECT_EQ(Bs->CloseProtocol(Handle, &EFI_SHELL_ENVIRONMENT2_GUID, Fw.ImageHandle(), nullptr),
            EFI_SUCCESS);

  // Each queued answer replaces the status and size of one call, in order.
  Fw.QueueOddAnswer("LocateHandle", EFI_SUCCESS, 0);
  Fw.QueueOddAnswer("LocateHandle", EFI_SUCCESS, 64 * sizeof(EFI_HANDLE));
  UINTN Size = 0;
  EXPECT_EQ(Bs->LocateHandle(ByProtocol, &EFI_SHELL_ENVIRONMENT2_GUID, nullptr, &Size, nullptr),
            EFI_SUCCESS);
  EXPECT_EQ(Size, 0u);
  EFI_HANDLE Handles[1] = {};
  Size = sizeof Handles;
  EXPECT_EQ(Bs->LocateHandle(ByProtocol, &EFI_SHELL_ENVIRONMENT2_GUID, nullptr, &Size, Handles),
            EFI_SUCCESS);
  EXPECT_EQ(Size, 64 * sizeof(EFI_HANDLE));
  EXPECT_EQ(Handles[0], Handle) << "the call did its work first";
  Size = 0;
  EXPECT_EQ(Bs->LocateHandle(ByProtocol, &EFI_SHELL_ENVIRONMENT2_GUID, nullptr, &Size, nullptr),
            EFI_BUFFER_TOO_SMALL)
      << "the queue is spent";
  Fw.QueueOddAnswer("LocateHandle", EFI_DEVICE_ERROR, 0);
  Fw.ClearCallFailures();
  Size = 0;
  EXPECT_EQ(Bs->LocateHandle(ByProtocol, &EFI_SHELL_ENVIRONMENT2_GUID, nullptr, &Size, nullptr),
            EFI_BUFFER_TOO_SMALL)
      << "cleared with the call failures";
}

TEST(SimFirmware, LocateDevicePathTakesTheLongestPrefixAndAdvances) {
  Firmware Fw;
  auto Controller = DevicePathBuilder().Acpi(0x0A0341D0, 0).Pci(1, 0).End().Bytes();
  Volume& Disk = Fw.AddVolume();  // Acpi/Pci(1,0)/HD(1)
  int Other = 0;
  EFI_HANDLE Outer = Fw.InstallProtocol(nullptr, EFI_DEVICE_PATH_PROTOCOL_GUID, Controller.data());
  Fw.InstallProtocol(Outer, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &Other);

  auto Path = DevicePathBuilder()
                  .Append({Disk.DevicePathBytes().begin(), Disk.DevicePathBytes().end() - 4})
                  .FilePath(u"EFI")
                  .End()
                  .Bytes();
  auto* Walk = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(Path.data());
  EFI_HANDLE Device = nullptr;
  ASSERT_EQ(Fw.BootServices()->LocateDevicePath(&EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &Walk,
                                                &Device),
            EFI_SUCCESS);
  EXPECT_EQ(Device, Disk.Handle());
  EXPECT_EQ(DescribeDevicePath(Walk), "File(EFI)/End");

  auto Elsewhere = DevicePathBuilder().Acpi(0x0A0341D0, 1).End().Bytes();
  Walk = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(Elsewhere.data());
  EXPECT_EQ(Fw.BootServices()->LocateDevicePath(&EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &Walk,
                                                &Device),
            EFI_NOT_FOUND);
}

TEST(SimFirmware, PoolAccountsFaultsAndInjectedFailures) {
  Firmware Fw;
  EFI_BOOT_SERVICES* Bs = Fw.BootServices();
  VOID* First = nullptr;
  VOID* Second = nullptr;
  ASSERT_EQ(Bs->AllocatePool(EfiBootServicesData, 10, &First), EFI_SUCCESS);
  ASSERT_EQ(Bs->AllocatePool(EfiLoaderData, 20, &Second), EFI_SUCCESS);
  EXPECT_EQ(Fw.Outstanding().Bytes, 30u);
  EXPECT_EQ(Fw.Outstanding(EfiLoaderData).Blocks, 1u);
  Fw.AllowLeak(Second);
  ASSERT_EQ(Fw.Leaks().size(), 1u);
  EXPECT_EQ(Fw.Leaks()[0].Address, First);
  EXPECT_EQ(Bs->FreePool(First), EFI_SUCCESS);
  EXPECT_EQ(Bs->FreePool(First), EFI_INVALID_PARAMETER);  // twice
  EXPECT_EQ(Fw.FreeFaults(), 1u);
  EXPECT_NE(Fw.Problems(), "");

  Fw.FailAllocation(2);
  VOID* Block = nullptr;
  EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, 1, &Block), EFI_SUCCESS);
  EXPECT_EQ(Bs->FreePool(Block), EFI_SUCCESS);
  EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, 1, &Block), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, 1, &Block), EFI_SUCCESS);
  EXPECT_EQ(Bs->FreePool(Block), EFI_SUCCESS);
  Fw.FailAllocation(1, Repeat::FromThenOn);
  EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, 1, &Block), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, 1, &Block), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Fw.AllocationCount(), 7u);
  EXPECT_EQ(Fw.FailedAllocations(), 3u);
  // Every request in order, the failed ones marked and given no block.
  const std::vector<sim::AllocationRequest>& Requests = Fw.AllocationRequests();
  ASSERT_EQ(Requests.size(), 7u);
  std::string Failed;
  for (const sim::AllocationRequest& Request : Requests) {
    Failed += Request.Failed ? 'F' : '.';
    EXPECT_EQ(Request.Failed, Request.Address == nullptr);
    EXPECT_FALSE(Request.ByFirmware) << "all came through AllocatePool";
  }
  EXPECT_EQ(Failed, "...F.FF");
  EXPECT_EQ(Requests[1].Type, EfiLoaderData);
  EXPECT_EQ(Requests[6].Number, 7u);
  EXPECT_EQ(Bs->AllocatePool(EfiConventionalMemory, 1, &Block), EFI_INVALID_PARAMETER);
}

TEST(SimFirmware, FailCallHitsTheNthCallOnceOrFromThenOn) {
  Firmware Fw;
  Fw.FailCall("LocateProtocol", 2, EFI_DEVICE_ERROR);
  Fw.FailCall("HandleProtocol", 2, EFI_ACCESS_DENIED, Repeat::FromThenOn);
  EFI_BOOT_SERVICES* Bs = Fw.BootServices();
  VOID* Found;
  std::vector<EFI_STATUS> Seen;
  for (int I = 0; I < 3; ++I) {
    Seen.push_back(Bs->LocateProtocol(&EFI_LOADED_IMAGE_PROTOCOL_GUID, nullptr, &Found));
    Seen.push_back(Bs->HandleProtocol(Fw.ImageHandle(), &EFI_LOADED_IMAGE_PROTOCOL_GUID, &Found));
  }
  EXPECT_EQ(Seen, (std::vector<EFI_STATUS>{EFI_SUCCESS, EFI_SUCCESS, EFI_DEVICE_ERROR,
                                           EFI_ACCESS_DENIED, EFI_SUCCESS, EFI_ACCESS_DENIED}));
  EXPECT_TRUE(Fw.Calls("LocateProtocol")[1].Injected);
  EXPECT_EQ(Fw.CallCount("Stall"), 0u);
  EXPECT_EQ(Bs->Stall(10), EFI_UNSUPPORTED);
  EXPECT_EQ(Fw.CallCount("Stall"), 1u);
}

TEST(SimFirmware, ConsolesRecordTextStatusesAndCursor) {
  Firmware Fw;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Out = Fw.SystemTable()->ConOut;
  Fw.ConOut().OutputStatuses = {EFI_WARN_UNKNOWN_GLYPH, EFI_DEVICE_ERROR};
  EXPECT_EQ(Out->OutputString(Out, const_cast<CHAR16*>(u"ab\r\n")), EFI_WARN_UNKNOWN_GLYPH);
  EXPECT_EQ(Out->OutputString(Out, const_cast<CHAR16*>(u"lost")), EFI_DEVICE_ERROR);
  EXPECT_EQ(Out->OutputString(Out, const_cast<CHAR16*>(u"cd")), EFI_SUCCESS);
  EXPECT_EQ(Fw.ConOut().Text, u"ab\r\ncd");
  EXPECT_EQ(Fw.ConOut().Outputs.size(), 3u);
  EXPECT_EQ(Out->Mode->CursorColumn, 2);
  EXPECT_EQ(Out->Mode->CursorRow, 1);
  EXPECT_EQ(Fw.StdErr().Text, u"");
  EXPECT_EQ(Out->SetCursorPosition(Out, 3, 5), EFI_SUCCESS);
  EXPECT_EQ(Out->Mode->CursorColumn, 3);
  EXPECT_EQ(Out->Mode->CursorRow, 5);
  EXPECT_EQ(Out->SetCursorPosition(Out, 80, 0), EFI_UNSUPPORTED);
  UINTN Columns = 0, Rows = 0;
  EXPECT_EQ(Out->QueryMode(Out, 1, &Columns, &Rows), EFI_SUCCESS);
  EXPECT_EQ(Rows, 50u);
  EXPECT_EQ(Out->QueryMode(Out, 3, &Columns, &Rows), EFI_UNSUPPORTED);
  Fw.ConOut().QueryModeStatus = EFI_DEVICE_ERROR;
  EXPECT_EQ(Out->QueryMode(Out, 0, &Columns, &Rows), EFI_DEVICE_ERROR);
}

TEST(SimFirmware, KeysArriveThroughTheWaitAndAnEmptyQueueDoesNotHang) {
  Firmware Fw;
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* In = Fw.SystemTable()->ConIn;
  Fw.ConIn().KeysNeedWait = true;
  Fw.ConIn().Type(u"a");
  Fw.ConIn().Press(SCAN_UP);
  EFI_INPUT_KEY Key;
  EXPECT_EQ(In->ReadKeyStroke(In, &Key), EFI_NOT_READY);  // nobody waited
  EFI_EVENT Event = In->WaitForKey;
  UINTN Index = 9;
  ASSERT_EQ(Fw.BootServices()->WaitForEvent(1, &Event, &Index), EFI_SUCCESS);
  EXPECT_EQ(Index, 0u);
  ASSERT_EQ(In->ReadKeyStroke(In, &Key), EFI_SUCCESS);
  EXPECT_EQ(Key.UnicodeChar, u'a');
  ASSERT_EQ(Fw.BootServices()->WaitForEvent(1, &Event, &Index), EFI_SUCCESS);
  ASSERT_EQ(In->ReadKeyStroke(In, &Key), EFI_SUCCESS);
  EXPECT_EQ(Key.ScanCode, SCAN_UP);
  EXPECT_EQ(Fw.BootServices()->WaitForEvent(1, &Event, &Index), EFI_DEVICE_ERROR);
  EXPECT_EQ(In->ReadKeyStroke(In, &Key), EFI_NOT_READY);
}

class SimShell : public ::testing::Test {
 protected:
  void SetUp() override {
    Fw.AddVolume().AddFile("EFI\\Tools\\a.txt", "A");
    Fw.AddVolume().AddFile("b.txt", "B");
    Fw.StartCurrentShell();
    Fw.StartLegacyShell();
    Fw.SetCurrentDirectory("FS0:\\EFI");
  }
  void TearDown() override { EXPECT_EQ(Fw.Problems(), ""); }
  Firmware Fw;
  EFI_SHELL_PROTOCOL* Shell = &Fw.Shell().Protocol;
};

TEST_F(SimShell, NamesResolveAgainstMappingsAndTheCurrentDirectory) {
  EXPECT_EQ(std::u16string(Shell->GetCurDir(nullptr)), u"FS0:\\EFI");
  EXPECT_EQ(std::u16string(Shell->GetCurDir(u"FS1:")), u"FS1:");
  EXPECT_EQ(Shell->GetCurDir(u"FS7:"), nullptr);
  struct Row {
    const char16_t* Name;
    EFI_STATUS Expected;
  } Rows[] = {
      {u"Tools\\a.txt", EFI_SUCCESS},      {u"\\EFI\\Tools\\a.txt", EFI_SUCCESS},
      {u"fs0:\\efi\\tools\\a.txt", EFI_SUCCESS}, {u"FS1:b.txt", EFI_SUCCESS},
      {u"..\\EFI\\Tools\\a.txt", EFI_SUCCESS}, {u"a.txt", EFI_NOT_FOUND},
      {u"FS9:\\a.txt", EFI_NOT_FOUND},       {u"NUL", EFI_SUCCESS},
  };
  for (const Row& Case : Rows) {
    SHELL_FILE_HANDLE Handle = nullptr;
    EXPECT_EQ(Shell->OpenFileByName(Case.Name, &Handle, Read), Case.Expected) << Narrow(Case.Name);
    if (Case.Expected == EFI_SUCCESS) {
      EXPECT_EQ(Shell->CloseFile(Handle), EFI_SUCCESS);
    }
  }
  EXPECT_EQ(Fw.OpenFileHandles(), 0u);
  // Only the outer calls are the caller's.
  EXPECT_EQ(Fw.CallCount("File.Close"), 0u);
  EXPECT_EQ(Fw.CallCount("Shell.CloseFile"), 6u);
}

TEST_F(SimShell, FileMembersAndInformationInPool) {
  SHELL_FILE_HANDLE Handle = nullptr;
  ASSERT_EQ(Shell->OpenFileByName(u"new.txt", &Handle, Create), EFI_SUCCESS);
  UINTN Size = 3;
  EXPECT_EQ(Shell->WriteFile(Handle, &Size, const_cast<char*>("xyz")), EFI_SUCCESS);
  UINT64 Length = 0;
  EXPECT_EQ(Shell->GetFileSize(Handle, &Length), EFI_SUCCESS);
  EXPECT_EQ(Length, 3u);
  EFI_FILE_INFO* Info = Shell->GetFileInfo(Handle);
  ASSERT_NE(Info, nullptr);
  EXPECT_TRUE(Fw.IsPoolBlock(Info));
  EXPECT_EQ(std::u16string(Info->FileName), u"new.txt");
  Info->Attribute = 0;
  EXPECT_EQ(Shell->SetFileInfo(Handle, Info), EFI_SUCCESS);
  EXPECT_EQ(Fw.BootServices()->FreePool(Info), EFI_SUCCESS);
  EXPECT_EQ(Shell->DeleteFile(Handle), EFI_SUCCESS);
  EXPECT_FALSE(Fw.VolumeAt(0).Exists("EFI\\new.txt"));
  Fw.FailAllocation(1);
  ASSERT_EQ(Shell->OpenFileByName(u"Tools", &Handle, Read), EFI_SUCCESS);
  EXPECT_EQ(Shell->GetFileInfo(Handle), nullptr);  // the shell had no pool
  EXPECT_EQ(Shell->CloseFile(Handle), EFI_SUCCESS);
  ASSERT_EQ(Shell->CreateFile(u"Made", EFI_FILE_DIRECTORY, &Handle), EFI_SUCCESS);
  EXPECT_EQ(Shell->CloseFile(Handle), EFI_SUCCESS);
  EXPECT_TRUE(Fw.VolumeAt(0).IsDirectory("EFI\\Made"));
}

TEST_F(SimShell, EnvironmentIsSharedAndUnsetGivesNull) {
  Fw.SetEnv(u"TZ", u"EST5EDT");
  EFI_SHELL_ENVIRONMENT2* Legacy =
      static_cast<EFI_SHELL_ENVIRONMENT2*>(Fw.InterfaceOn(nullptr, EFI_SHELL_ENVIRONMENT2_GUID));
  EXPECT_EQ(Legacy, nullptr);  // no such handle
  Legacy = &Fw.InstallLegacyEnvironment(nullptr).Protocol;
  EXPECT_EQ(std::u16string(Shell->GetEnv(u"TZ")), u"EST5EDT");
  EXPECT_EQ(std::u16string(Legacy->GetEnv(const_cast<CHAR16*>(u"TZ"))), u"EST5EDT");
  Fw.UnsetEnv(u"TZ");
  EXPECT_EQ(Shell->GetEnv(u"TZ"), nullptr);
  EXPECT_EQ(Legacy->GetEnv(const_cast<CHAR16*>(u"TZ")), nullptr);
}

TEST_F(SimShell, LegacyCurDirAndNameToPathGiveShellOwnedMemory) {
  auto& Legacy = Fw.InstallLegacyEnvironment(nullptr).Protocol;
  CHAR16* Dir = Legacy.CurDir(nullptr);
  ASSERT_NE(Dir, nullptr);
  EXPECT_EQ(std::u16string(Dir), u"fs0:\\EFI");
  Fw.SetCurrentDirectory("fs1:\\");
  EXPECT_EQ(std::u16string(Legacy.CurDir(nullptr)), u"fs1:\\");
  EFI_DEVICE_PATH_PROTOCOL* Path = Legacy.NameToPath(const_cast<CHAR16*>(u"fs0:\\EFI\\Tools"));
  EXPECT_EQ(DescribeDevicePath(Path), "Acpi(0xA0341D0,0)/Pci(1,0)/HD(1)/File(EFI)/File(Tools)/End");
  EXPECT_EQ(DescribeDevicePath(Legacy.NameToPath(const_cast<CHAR16*>(u"b.txt"))),
            "Acpi(0xA0341D0,0)/Pci(2,0)/HD(1)/File(b.txt)/End");
  EXPECT_EQ(Legacy.NameToPath(const_cast<CHAR16*>(u"zz9:\\x")), nullptr);
  Fw.Legacy().CurDirNull = true;
  EXPECT_EQ(Legacy.CurDir(nullptr), nullptr);
  EXPECT_TRUE(Fw.Leaks().empty());  // what the shell owns is no leak
  EXPECT_EQ(Fw.Blocks().size(), 4u);
}

}  // namespace
