// Helpers shared by the simulated firmware and its users.
#include "simfw/simfw.h"

#include <cstdio>

#include "tests/status_names.h"

namespace sim {

// Compares all sizeof(EFI_GUID) bytes, so two copies of a GUID match wherever they are stored.
bool SameGuid(const EFI_GUID& First, const EFI_GUID& Second) {
  return __builtin_memcmp(&First, &Second, sizeof(EFI_GUID)) == 0;
}

// Maps each byte to one UTF-16 unit without decoding UTF-8. The cast through unsigned char matters
// where char is signed: byte 0xE9 becomes 0x00E9, not 0xFFE9.
std::u16string Widen(std::string_view Text) {
  std::u16string Wide;
  for (char Unit : Text) Wide.push_back(char16_t(static_cast<unsigned char>(Unit)));
  return Wide;
}

// Keeps only the low byte of each unit, so the result is lossy above 0xFF: 0x0141 comes out as
// 0x41, "A". Different names can therefore narrow to the same text.
std::string Narrow(std::u16string_view Text) {
  std::string Out;
  for (char16_t Unit : Text) Out.push_back(char(Unit & 0xFF));
  return Out;
}

}  // namespace sim

namespace sim {

namespace {

std::string HexValue(UINT64 Value) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "0x%llX", static_cast<unsigned long long>(Value));
  return Text;
}

// Appends the low Width bytes of Value, least significant first: 2048 with a width of 2 gives 00
// 08. Width must not exceed 8, as a shift by 64 or more is undefined.
void PushLittle(std::vector<UINT8>& Bytes, UINT64 Value, size_t Width) {
  for (size_t I = 0; I < Width; ++I) Bytes.push_back(UINT8(Value >> (8 * I)));
}

}  // namespace

std::string GuidName(const EFI_GUID& Guid) {
  struct Named {
    const EFI_GUID* Guid;
    const char* Name;
  };
  static const Named Names[] = {
      {&EFI_LOADED_IMAGE_PROTOCOL_GUID, "EFI_LOADED_IMAGE_PROTOCOL"},
      {&EFI_DEVICE_PATH_PROTOCOL_GUID, "EFI_DEVICE_PATH_PROTOCOL"},
      {&EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, "EFI_SIMPLE_FILE_SYSTEM_PROTOCOL"},
      {&EFI_FILE_INFO_ID, "EFI_FILE_INFO"},
      {&EFI_SHELL_PROTOCOL_GUID, "EFI_SHELL_PROTOCOL"},
      {&EFI_SHELL_PARAMETERS_PROTOCOL_GUID, "EFI_SHELL_PARAMETERS_PROTOCOL"},
      {&EFI_SHELL_ENVIRONMENT2_GUID, "EFI_SHELL_ENVIRONMENT2"},
      {&EFI_SHELL_INTERFACE_GUID, "EFI_SHELL_INTERFACE"},
      {&LegacyEnvironmentSignature, "LegacyEnvironmentSignature"},
  };
  for (const Named& Item : Names) {
    if (SameGuid(*Item.Guid, Guid)) return Item.Name;
  }
  // The braced form takes 38 characters and a terminator, which fits the 48 bytes.
  char Text[48];
  std::snprintf(Text, sizeof Text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                Guid.Data1, Guid.Data2, Guid.Data3, Guid.Data4[0], Guid.Data4[1], Guid.Data4[2],
                Guid.Data4[3], Guid.Data4[4], Guid.Data4[5], Guid.Data4[6], Guid.Data4[7]);
  return Text;
}

std::string StatusName(EFI_STATUS Status) {
  if (const char* Name = EfiStatusName(Status)) return Name;
  return HexValue(Status);
}

// Length is the whole node, its 4-byte header included. It is written as given and not compared
// with the payload, so a caller can also build a node whose length is wrong.
DevicePathBuilder& DevicePathBuilder::RawNode(UINT8 Type, UINT8 SubType, UINT16 Length,
                                              const std::vector<UINT8>& Payload) {
  Bytes_.push_back(Type);
  Bytes_.push_back(SubType);
  PushLittle(Bytes_, Length, 2);
  Bytes_.insert(Bytes_.end(), Payload.begin(), Payload.end());
  return *this;
}

DevicePathBuilder& DevicePathBuilder::Acpi(UINT32 Hid, UINT32 Uid) {
  std::vector<UINT8> Payload;
  PushLittle(Payload, Hid, 4);
  PushLittle(Payload, Uid, 4);
  return RawNode(ACPI_DEVICE_PATH, 1, 12, Payload);
}

DevicePathBuilder& DevicePathBuilder::Pci(UINT8 Device, UINT8 Function) {
  // The function comes before the device in the node, the reverse of the parameters;
  // DescribeDevicePath swaps them back when it prints.
  return RawNode(HARDWARE_DEVICE_PATH, 1, 6, {Function, Device});
}

// The payload is 4 + 8 + 8 + 16 + 1 + 1 = 38 bytes, which with the header makes the 42 that
// DescribeDevicePath requires. Only the partition number varies between nodes.
DevicePathBuilder& DevicePathBuilder::HardDrive(UINT32 Partition) {
  std::vector<UINT8> Payload;
  PushLittle(Payload, Partition, 4);
  PushLittle(Payload, 2048, 8);         // start LBA
  PushLittle(Payload, 65536, 8);        // size in blocks
  for (int I = 0; I < 16; ++I) Payload.push_back(UINT8(0x10 + I));  // signature
  Payload.push_back(1);                 // MBR partition format
  Payload.push_back(1);                 // 32-bit signature type
  return RawNode(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP, 42, Payload);
}

// Stores the name with a terminating zero unit, which the length counts: a three-unit name gives 4
// + 8 = 12. The length field has 16 bits, so a name can have at most 32764 units.
DevicePathBuilder& DevicePathBuilder::FilePath(std::u16string_view Name) {
  std::vector<UINT8> Payload;
  for (char16_t Unit : Name) PushLittle(Payload, Unit, 2);
  PushLittle(Payload, 0, 2);
  return RawNode(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, UINT16(4 + Payload.size()), Payload);
}

// Adds the bytes as they are, with no header of their own. If they hold an end node, walks stop
// there and don't reach nodes added later.
DevicePathBuilder& DevicePathBuilder::Append(const std::vector<UINT8>& Bytes) {
  Bytes_.insert(Bytes_.end(), Bytes.begin(), Bytes.end());
  return *this;
}

DevicePathBuilder& DevicePathBuilder::End() {
  return RawNode(END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, {});
}

namespace {

// Walks whole nodes; calls Visit(offset, type, subtype, length) for each node
// up to and including the end node, and stops at a malformed node.
template <typename Visitor>
void WalkPath(const EFI_DEVICE_PATH_PROTOCOL* Path, size_t MaxBytes, Visitor&& Visit) {
  if (Path == nullptr) return;
  const auto* Bytes = reinterpret_cast<const UINT8*>(Path);
  size_t Offset = 0;
  // A header needs 4 bytes, so fewer left over end the walk without a visit.
  while (Offset + 4 <= MaxBytes) {
    UINT8 Type = Bytes[Offset];
    UINT8 SubType = Bytes[Offset + 1];
    size_t Length = Bytes[Offset + 2] | (size_t(Bytes[Offset + 3]) << 8);
    // A length below 4 can't cover the header, and 0 would keep the walk at the same offset
    // forever. A node reaching past MaxBytes is bad too.
    bool Good = Length >= 4 && Offset + Length <= MaxBytes;
    // The visitor sees a malformed node before the walk stops, but may then rely on its header
    // only.
    Visit(Bytes + Offset, Type, SubType, Length, Good);
    if (!Good) return;
    if (Type == END_DEVICE_PATH_TYPE && SubType == END_ENTIRE_DEVICE_PATH_SUBTYPE) return;
    Offset += Length;
  }
}

UINT32 Little32(const UINT8* Bytes) {
  // The casts keep the shifts unsigned; a top byte of 0x80 or more would otherwise reach the sign
  // bit of an int.
  return Bytes[0] | (UINT32(Bytes[1]) << 8) | (UINT32(Bytes[2]) << 16) | (UINT32(Bytes[3]) << 24);
}

}  // namespace

// Joins the nodes with "/", so Pci(3, 1), HardDrive(1) and End() read "Pci(3,1)/HD(1)/End". A path
// that runs out before its end node simply lacks "End".
std::string DescribeDevicePath(const EFI_DEVICE_PATH_PROTOCOL* Path, size_t MaxBytes) {
  if (Path == nullptr) return "(null)";
  std::string Text;
  WalkPath(Path, MaxBytes, [&](const UINT8* Node, UINT8 Type, UINT8 SubType, size_t Length,
                               bool Good) {
    if (!Text.empty()) Text += "/";
    // Tested first because the later branches read the payload, which may lie outside MaxBytes
    // here.
    if (!Good) {
      Text += "Bad(" + std::to_string(Length) + ")";
    } else if (Type == END_DEVICE_PATH_TYPE && SubType == END_ENTIRE_DEVICE_PATH_SUBTYPE) {
      Text += "End";
    } else if (Type == ACPI_DEVICE_PATH && SubType == 1 && Length == 12) {
      Text += "Acpi(" + HexValue(Little32(Node + 4)) + "," + std::to_string(Little32(Node + 8)) +
              ")";
    } else if (Type == HARDWARE_DEVICE_PATH && SubType == 1 && Length == 6) {
      Text += "Pci(" + std::to_string(Node[5]) + "," + std::to_string(Node[4]) + ")";
    } else if (Type == MEDIA_DEVICE_PATH && SubType == MEDIA_HARDDRIVE_DP && Length == 42) {
      Text += "HD(" + std::to_string(Little32(Node + 4)) + ")";
    } else if (Type == MEDIA_DEVICE_PATH && SubType == MEDIA_FILEPATH_DP) {
      std::string Name;
      // Stops at the first zero unit or the node's end, so an unterminated name stays within the
      // node and an odd last byte is ignored.
      for (size_t I = 4; I + 1 < Length; I += 2) {
        UINT16 Unit = UINT16(Node[I] | (Node[I + 1] << 8));
        if (Unit == 0) break;
        Name.push_back(char(Unit & 0xFF));
      }
      Text += "File(" + Name + ")";
    } else {
      Text += "Node(" + std::to_string(Type) + "," + std::to_string(SubType) + "," +
              std::to_string(Length) + ")";
    }
  });
  return Text;
}

// Copies the nodes up to and including the end node. A malformed node is left out and ends the
// copy, so the result may have no end node.
std::vector<UINT8> DevicePathBytes(const EFI_DEVICE_PATH_PROTOCOL* Path, size_t MaxBytes) {
  std::vector<UINT8> Bytes;
  WalkPath(Path, MaxBytes, [&](const UINT8* Node, UINT8, UINT8, size_t Length, bool Good) {
    if (Good) Bytes.insert(Bytes.end(), Node, Node + Length);
  });
  return Bytes;
}

std::string Describe(const Call& Entry) {
  std::string Text = Entry.Name + "(";
  char Pointer[32];
  std::snprintf(Pointer, sizeof Pointer, "%p", Entry.Target);
  Text += Pointer;
  if (Entry.HasGuid) Text += ", " + GuidName(Entry.Guid);
  if (!Entry.Text.empty()) Text += ", \"" + Narrow(Entry.Text) + "\"";
  // Arg is printed even when zero if Arg2 is not, so that a lone value is always Arg: 0 and 5 give
  // ", 0x0, 0x5".
  if (Entry.Arg != 0 || Entry.Arg2 != 0) Text += ", " + HexValue(Entry.Arg);
  if (Entry.Arg2 != 0) Text += ", " + HexValue(Entry.Arg2);
  Text += ") = " + StatusName(Entry.Status);
  if (Entry.Injected) Text += " (injected)";
  return Text;
}

}  // namespace sim
