// The shell's standard handles in their forms (Firmware::SetStandardInput,
// RedirectStandardOutput).
#include <algorithm>
#include <cstring>

#include "simfw/simfw_internal.h"

namespace sim {

namespace {

// Finds the handle by comparing This with the address of each Protocol member in ShellHandles. An
// unknown pointer is recorded as a fault and gives nullptr, which the calls below turn into
// EFI_INVALID_PARAMETER.
ShellInput* InputOf(EFI_FILE_PROTOCOL* This) {
  for (const std::unique_ptr<ShellInput>& Input : St().ShellHandles) {
    if (This == &Input->Protocol) return Input.get();
  }
  St().Fault("a call on a handle that is none of the shell's standard handles");
  return nullptr;
}

// <a: Count bytes of the file from the position, as units up to the first
// zero byte and zero units after it, the mark first on the first read.
std::string Widen(ShellInput& Input, size_t Count, bool Marked) {
  std::string Units = Marked ? std::string("\xFF\xFE") : std::string();
  bool Ended = false;
  for (size_t Index = 0; Index < Count; ++Index) {
    char Byte = Input.Bytes[Input.Position + Index];
    // Ended stays set, so bytes after the first zero byte come out as zero units too, whatever
    // they hold.
    Ended = Ended || Byte == 0;
    Units += Ended ? '\0' : Byte;
    Units += '\0';
  }
  return Units;
}

EFI_STATUS EFIAPI InputRead(EFI_FILE_PROTOCOL* This, UINTN* BufferSize, VOID* Buffer) {
  Call Entry = NewCall("StdIn.Read", This);
  // Taken before the call runs, because a successful read overwrites *BufferSize with the number
  // of bytes delivered.
  Entry.Arg = *BufferSize;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    ShellInput* Input = InputOf(This);
    if (Input == nullptr) return EFI_INVALID_PARAMETER;
    if (Input->Form == InputForm::Console) return EFI_UNSUPPORTED;
    // Cannot wrap: reads advance Position by at most what is left, and InputSetPosition clamps it
    // to the size.
    const size_t Left = Input->Bytes.size() - Input->Position;
    std::string Piece;
    if (Input->Form == InputForm::Widened) {
      const bool First = !Input->Read;
      // The first read sets two bytes aside for the mark; the check for at least 2 keeps the
      // unsigned subtraction from wrapping. With a 10-byte buffer, Wanted is 4 and Widen makes 10
      // bytes, but only 8 are delivered: the mark and three units. Position still moves by 4, so
      // the fourth byte is skipped. A later 10-byte read takes 5 bytes and delivers all 10.
      const size_t Wanted = First ? (*BufferSize >= 2 ? (*BufferSize - 2) / 2 : 0) : *BufferSize / 2;
      const size_t Taken = std::min(Wanted, Left);
      // The first read counts its units without the mark: the last one is lost.
      Piece = Widen(*Input, Taken, First).substr(0, 2 * Taken);
      Input->Position += Taken;
    } else {
      // The other forms hand out their bytes unchanged. At the end the piece is empty, and the
      // read succeeds with a size of 0.
      Piece = Input->Bytes.substr(Input->Position, std::min<size_t>(*BufferSize, Left));
      Input->Position += Piece.size();
    }
    // Set even when nothing was delivered, and not cleared by InputSetPosition, so a widened file
    // read again from the start comes without the mark.
    Input->Read = true;
    std::memcpy(Buffer, Piece.data(), Piece.size());
    *BufferSize = Piece.size();
    Entry.Out = *BufferSize;
    return EFI_SUCCESS;
  });
}

// The GUID is ignored: whatever kind of information is asked for, the answer is a file record.
EFI_STATUS EFIAPI InputGetInfo(EFI_FILE_PROTOCOL* This, const EFI_GUID*, UINTN* BufferSize,
                               VOID* Buffer) {
  Call Entry = NewCall("StdIn.GetInfo", This);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    ShellInput* Input = InputOf(This);
    if (Input == nullptr) return EFI_INVALID_PARAMETER;
    if (Input->Form == InputForm::Console) return EFI_UNSUPPORTED;
    const bool Named = Input->Form != InputForm::Pipe;
    // The extra unit is the terminating zero: "out.txt" has 7 units and takes 16 bytes after the
    // header.
    const size_t Size = Named ? rt::EFI_FILE_INFO_HEADER_SIZE + 2 * (Input->Name.size() + 1)
                              : sizeof(EFI_FILE_INFO);
    // Reports the size needed and leaves Buffer untouched, so a caller can ask once for the size
    // and again for the record.
    if (*BufferSize < Size) {
      *BufferSize = Size;
      return EFI_BUFFER_TOO_SMALL;
    }
    // The zero fill ends the name and leaves the times zero. For a pipe, everything but FileSize
    // stays zero, even the record's own Size.
    std::vector<UINT8> Record(Size, 0);
    auto* Info = reinterpret_cast<EFI_FILE_INFO*>(Record.data());
    // Counts the stored bytes, so for a widened file it is not the doubled length that reads
    // produce.
    Info->FileSize = Input->Bytes.size();
    if (Named) {
      Info->Size = Size;
      Info->PhysicalSize = Input->Bytes.size();
      Info->Attribute = EFI_FILE_ARCHIVE;
      std::memcpy(Info->FileName, Input->Name.data(), 2 * Input->Name.size());
    }
    std::memcpy(Buffer, Record.data(), Size);
    *BufferSize = Size;
    return EFI_SUCCESS;
  });
}

EFI_STATUS EFIAPI InputGetPosition(EFI_FILE_PROTOCOL* This, UINT64* Position) {
  Call Entry = NewCall("StdIn.GetPosition", This);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    ShellInput* Input = InputOf(This);
    if (Input == nullptr) return EFI_INVALID_PARAMETER;
    if (Input->Form == InputForm::Console) return EFI_UNSUPPORTED;
    *Position = Input->Position;
    Entry.Out = *Position;
    return EFI_SUCCESS;
  });
}

EFI_STATUS EFIAPI InputSetPosition(EFI_FILE_PROTOCOL* This, UINT64 Position) {
  Call Entry = NewCall("StdIn.SetPosition", This);
  Entry.Arg = Position;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    ShellInput* Input = InputOf(This);
    if (Input == nullptr) return EFI_INVALID_PARAMETER;
    if (Input->Form == InputForm::Console || Input->Form == InputForm::Pipe) {
      return EFI_UNSUPPORTED;
    }
    // A position past the end lands on the end, which also covers the all-ones value that UEFI
    // defines as a seek to the end of the file.
    Input->Position = std::min<UINT64>(Position, Input->Bytes.size());
    return EFI_SUCCESS;
  });
}

// Stands in for Close, Delete and Flush. A refused Close leaves the handle in ShellHandles, still
// usable.
EFI_STATUS EFIAPI InputRefused(EFI_FILE_PROTOCOL*) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI InputOpen(EFI_FILE_PROTOCOL*, EFI_FILE_PROTOCOL**, CHAR16*, UINT64, UINT64) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI InputWrite(EFI_FILE_PROTOCOL*, UINTN*, VOID*) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI InputSetInfo(EFI_FILE_PROTOCOL*, const EFI_GUID*, UINTN, VOID*) {
  return EFI_UNSUPPORTED;
}

}  // namespace

// Builds the pipe's bytes from a file's: the mark, then each character as a two-byte unit, with a
// line end added. The bytes "a\n\t" become the text "a\r\n." and a final "\r\n".
std::string PipeOfType(std::string_view FileBytes) {
  std::string Text;
  for (size_t Index = 0; Index < FileBytes.size(); ++Index) {
    const unsigned char Byte = static_cast<unsigned char>(FileBytes[Index]);
    // Looks back in the source bytes, so an existing "\r\n" is kept as it is and only a lone line
    // feed gains a carriage return.
    if (Byte == '\n' && (Index == 0 || FileBytes[Index - 1] != '\r')) Text += '\r';
    const bool Shown = Byte == '\r' || Byte == '\n' || (Byte >= 0x20 && Byte <= 0x7E);
    Text += Shown ? char(Byte) : '.';
  }
  Text += "\r\n";
  std::string Pipe = "\xFF\xFE";
  for (char Byte : Text) {
    Pipe += Byte;
    Pipe += '\0';
  }
  return Pipe;
}

// Unlike PipeOfType, keeps every unit as given and only adds the line end.
std::string PipeOfEcho(std::u16string_view Text) {
  std::string Pipe = "\xFF\xFE";
  std::u16string Line(Text);
  Line += u"\r\n";
  for (char16_t Unit : Line) {
    // Low byte first, to agree with the mark: 0x20AC is stored as AC 20.
    Pipe += char(Unit & 0xFF);
    Pipe += char(Unit >> 8);
  }
  return Pipe;
}

namespace {

EFI_FILE_PROTOCOL* NewShellHandle(InputForm Form, std::string_view Bytes,
                                  std::u16string_view Name) {
  FirmwareState& S = St();
  // Each handle is allocated on its own, so the Protocol addresses already given out stay valid
  // when the vector grows.
  S.ShellHandles.push_back(std::make_unique<ShellInput>());
  ShellInput& Input = *S.ShellHandles.back();
  Input.Form = Form;
  Input.Bytes = std::string(Bytes);
  Input.Name = std::u16string(Name);
  EFI_FILE_PROTOCOL& P = Input.Protocol;
  P.Revision = EFI_FILE_PROTOCOL_REVISION;
  P.Open = InputOpen;
  P.Close = InputRefused;
  P.Delete = InputRefused;
  P.Read = InputRead;
  P.Write = InputWrite;
  P.GetPosition = InputGetPosition;
  P.SetPosition = InputSetPosition;
  P.GetInfo = InputGetInfo;
  P.SetInfo = InputSetInfo;
  P.Flush = InputRefused;
  return &P;
}

}  // namespace

// Both shell interfaces get the same handle and so share one position. Calling again installs a
// new handle, while the earlier one remains known to InputOf.
void Firmware::SetStandardInput(InputForm Form, std::string_view Bytes, std::u16string_view Name) {
  EFI_FILE_PROTOCOL* Handle = NewShellHandle(Form, Bytes, Name);
  State_->Shell.Parameters.StdIn = Handle;
  State_->Legacy.Interface.StdIn = Handle;
}

// A stream that is not redirected gets a null handle in both interfaces. A redirected one is an
// empty named file that answers GetInfo but refuses writes.
void Firmware::RedirectStandardOutput(bool Output, bool Errors) {
  FirmwareState& S = *State_;
  S.Shell.Parameters.StdOut = S.Legacy.Interface.StdOut =
      Output ? NewShellHandle(InputForm::File, {}, u"out.txt") : nullptr;
  S.Shell.Parameters.StdErr = S.Legacy.Interface.StdErr =
      Errors ? NewShellHandle(InputForm::File, {}, u"err.txt") : nullptr;
}

}  // namespace sim
