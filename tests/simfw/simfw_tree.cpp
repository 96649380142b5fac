// The simulated volumes' in-memory tree and the habits of the firmware's FAT
// driver that every part of the file protocol shares: names without regard to
// case, the last-access date, the archive attribute once a handle that wrote is
// closed, times as FAT stores them, and the sizes of files and directories.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "simfw/simfw_internal.h"

namespace sim {

// ---------------------------------------------------------------------------
// Names and paths

namespace {

char16_t Fold(char16_t Unit) { return Unit >= u'a' && Unit <= u'z' ? Unit - 32 : Unit; }

}  // namespace

bool SameNameIgnoringCase(std::u16string_view First, std::u16string_view Second) {
  if (First.size() != Second.size()) return false;
  for (size_t I = 0; I < First.size(); ++I) {
    if (Fold(First[I]) != Fold(Second[I])) return false;
  }
  return true;
}

std::vector<std::u16string> SplitPath(std::u16string_view Path) {
  std::vector<std::u16string> Parts;
  std::u16string Part;
  for (char16_t Unit : Path) {
    if (Unit == u'\\' || Unit == u'/') {
      if (!Part.empty()) Parts.push_back(Part);
      Part.clear();
    } else {
      Part.push_back(Unit);
    }
  }
  if (!Part.empty()) Parts.push_back(Part);
  return Parts;
}

std::string PathOf(const Node* Target) {
  if (Target == nullptr) return "?";
  if (Target->Parent == nullptr) return "\\";
  std::string Path;
  for (const Node* At = Target; At->Parent != nullptr; At = At->Parent) {
    Path = "\\" + Narrow(At->Name) + Path;
  }
  return Path;
}

// ---------------------------------------------------------------------------
// The tree

Node* Child(const Node* Directory, std::u16string_view Name) {
  for (auto& Item : Directory->Children) {
    if (SameNameIgnoringCase(Item->Name, Name)) return Item.get();
  }
  return nullptr;
}

std::shared_ptr<Node> SharedOf(Node* Target, const std::shared_ptr<Node>& Root) {
  if (Target->Parent == nullptr) return Root;
  for (auto& Item : Target->Parent->Children) {
    if (Item.get() == Target) return Item;
  }
  return nullptr;
}

UINT64 DataBytes(const Node* Target) {
  UINT64 Total = Target->Data.size();
  for (auto& Item : Target->Children) Total += DataBytes(Item.get());
  return Total;
}

namespace {

void MarkRemoved(Node* Target) {
  Target->Removed = true;
  for (auto& Item : Target->Children) MarkRemoved(Item.get());
}

}  // namespace

void Unlink(Node* Target) {
  MarkRemoved(Target);
  auto& Siblings = Target->Parent->Children;
  Siblings.erase(std::remove_if(Siblings.begin(), Siblings.end(),
                                [&](auto& Item) { return Item.get() == Target; }),
                 Siblings.end());
}

// ---------------------------------------------------------------------------
// Times and sizes as the FAT driver keeps them

bool ValidTime(const EFI_TIME& Time) {
  return Time.Year >= 1900 && Time.Year <= 9999 && Time.Month >= 1 && Time.Month <= 12 &&
         Time.Day >= 1 && Time.Day <= 31 && Time.Hour < 24 && Time.Minute < 60 &&
         Time.Second < 60 && Time.Nanosecond < 1000000000u &&
         ((Time.TimeZone >= -1440 && Time.TimeZone <= 1440) ||
          Time.TimeZone == EFI_UNSPECIFIED_TIMEZONE) &&
         (Time.Daylight & ~3u) == 0;
}

// FAT keeps the date of the last access only, and sets it itself.
void AdvanceClock(EFI_TIME& Clock, UINT64 Nanoseconds) {
  struct tm Fields = {};
  Fields.tm_year = Clock.Year - 1900;
  Fields.tm_mon = Clock.Month - 1;
  Fields.tm_mday = Clock.Day;
  Fields.tm_hour = Clock.Hour;
  Fields.tm_min = Clock.Minute;
  Fields.tm_sec = Clock.Second;
  const UINT64 Total = Clock.Nanosecond + Nanoseconds;
  const time_t Seconds = timegm(&Fields) + time_t(Total / 1000000000);
  gmtime_r(&Seconds, &Fields);
  Clock.Year = UINT16(Fields.tm_year + 1900);
  Clock.Month = UINT8(Fields.tm_mon + 1);
  Clock.Day = UINT8(Fields.tm_mday);
  Clock.Hour = UINT8(Fields.tm_hour);
  Clock.Minute = UINT8(Fields.tm_min);
  Clock.Second = UINT8(Fields.tm_sec);
  Clock.Nanosecond = UINT32(Total % 1000000000);
}

EFI_TIME AccessDate(const EFI_TIME& Now) {
  EFI_TIME Date = Now;
  Date.Hour = Date.Minute = Date.Second = 0;
  Date.Nanosecond = 0;
  return Date;
}

// What a handle wrote shows in the attributes once it is flushed or closed.
void MarkArchived(OpenFile* File) {
  const bool Wrote = File->Written;
  File->Written = false;
  if (File->Nul || File->Target->Removed) return;
  if (Wrote) File->Target->Attribute |= EFI_FILE_ARCHIVE;
  File->Target->OnDisk = File->Target->Data;
}

// A time given to SetInfo as FAT stores it: years from 1980 to 2107, where the
// FAT driver keeps the year it holds when given 1980 and stores 2107 for a
// later year; modification times to the even second below.
EFI_TIME StoredFatTime(const EFI_TIME& Given, const EFI_TIME& Held, bool Modification) {
  EFI_TIME Stored = Given;
  if (Stored.Year == 1980) Stored.Year = Held.Year;
  if (Stored.Year > 2107) Stored.Year = 2107;
  if (Modification) {
    Stored.Second = UINT8(Stored.Second & ~1u);
    Stored.Nanosecond = 0;
  }
  return Stored;
}

bool ZeroTime(const EFI_TIME& Time) {
  static const EFI_TIME Zero = {};
  return std::memcmp(&Time, &Zero, sizeof Zero) == 0;
}

bool SameTime(const EFI_TIME& First, const EFI_TIME& Second) {
  return std::memcmp(&First, &Second, sizeof First) == 0;
}

UINTN InfoSize(std::u16string_view Name) {
  return EFI_FILE_INFO_HEADER_SIZE + (Name.size() + 1) * sizeof(CHAR16);
}

UINT64 PhysicalSize(UINT64 Size, const VolumeOptions& Options) {
  UINT64 Cluster = Options.ClusterSize == 0 ? 1 : Options.ClusterSize;
  return (Size + Cluster - 1) / Cluster * Cluster;
}

// A directory takes whole clusters, at least one, for its 32-byte entries: one
// for each name and one for every 13 units of a long name, and "." and ".."
// below the root. FAT reports that space as the directory's size.
UINT64 DirectorySize(const Node* Directory, const VolumeOptions& Options) {
  UINT64 Entries = Directory->Parent != nullptr ? 2 : 0;
  for (const auto& Child : Directory->Children) Entries += 1 + (Child->Name.size() + 12) / 13;
  UINT64 Size = PhysicalSize(Entries * 32, Options);
  UINT64 Cluster = Options.ClusterSize == 0 ? 1 : Options.ClusterSize;
  return Size < Cluster ? Cluster : Size;
}

bool UBoot(const Volume& Owner) { return Owner.Options().Driver == FatDriver::UBoot; }

void FillInfo(Volume& Owner, const Node* Target, std::u16string_view Name, EFI_FILE_INFO* Info,
              bool Listing) {
  UINTN Size = InfoSize(Name);
  std::memset(Info, 0, Size);
  Info->Size = Size;
  if (UBoot(Owner)) {
    // No times; no size for a directory; a file's space is its size.
    Info->FileSize = Target->Directory ? 0 : Target->Data.size();
    Info->PhysicalSize = Info->FileSize;
    Info->Attribute = Listing ? Target->Attribute : Target->Attribute & EFI_FILE_DIRECTORY;
  } else {
    Info->FileSize =
        Target->Directory ? DirectorySize(Target, Owner.Options()) : Target->Data.size();
    Info->PhysicalSize = PhysicalSize(Info->FileSize, Owner.Options());
    Info->CreateTime = Target->CreateTime;
    Info->LastAccessTime = Target->LastAccessTime;
    Info->ModificationTime = Target->ModificationTime;
    Info->Attribute = Target->Attribute;
  }
  if (!Name.empty()) std::memcpy(Info->FileName, Name.data(), Name.size() * sizeof(CHAR16));
  Info->FileName[Name.size()] = 0;
}

bool Unreadable(const Volume& Owner, const Node* Target) {
  if (!UBoot(Owner) || !Target->Foreign) return false;
  if (!Target->Name.empty() && Target->Name[0] == u'.') return true;
  for (char16_t Unit : Target->Name) {
    if (Unit > 0x7F) return true;
  }
  return false;
}

}  // namespace sim
