#include "libc/standard_input.h"

#include "base/base.h"
#include "base/firmware.h"
#include "base/utf8.h"
#include "libc/console_file.h"
#include "libc/console_utf8.h"
#include "libc/error_pair.h"
#include "libc/file_status.h"
#include "libc/locale/locale.h"
#include "libc/runtime_block.h"
#include "shell/file_ops.h"
#include "shell/shell_context.h"

namespace rt {
namespace {

enum class InputForm : UINT8 { Unknown, Keyboard, Bytes, ShellText, WidenedBytes };

// What a shell handle is: the UEFI Shell's console has no file information
// and no position; a file has both, the shell's pipe a record of zeros and a
// position. A file whose information could not be read (no pool for it) still
// has a position, and is then taken for a pipe.
enum class HandleKind : UINT8 { Unknown, Console, VolumeFile, Pipe };

// Bytes taken from the shell's handle at once: 256 units, which become at most
// 768 bytes, and what the last piece left (a CR, a surrogate, a held line end)
// at most 8 more.
constexpr UINTN RawBytes = 512;
constexpr UINTN StagedBytes = 1024;
static_assert(StandardInputLineBytes + 4 <= StagedBytes);
static_assert(RawBytes / 2 * 3 + 8 <= StagedBytes);

constexpr CHAR16 Replacement = 0xFFFD;
constexpr CHAR16 KeyEndOfTransmission = 0x04;  // Ctrl-D
constexpr CHAR16 KeySubstitute = 0x1A;         // Ctrl-Z
constexpr CHAR16 KeyDelete = 0x7F;

struct InputState {
  InputForm form;
  HandleKind kind;        // of the shell's standard input handle, found once
  bool at_end;            // the handle has given its last byte
  bool has_odd_byte;      // the low byte of a unit whose high byte is to come
  bool cr_pending;        // a CR that a LF may follow
  bool newline_held;      // a line end right after another, dropped at the very end
  bool after_newline;     // the last character staged was a line end
  UINT8 odd_byte;
  CHAR16 high_surrogate;  // 0, or the first half of a pair
  SHELL_FILE_HANDLE handle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* echo_console;  // null: the keys are not echoed
  UINT64 position;        // <a: the file's bytes taken so far
  UINTN staged_start;     // the staged bytes not yet delivered
  UINTN staged_end;
  UINT8 staged[StagedBytes];
  UINT8 raw[RawBytes];
};

constinit InputState input = {};

bool is_standard_input(EFI_FILE_PROTOCOL* console) {
  return console == &runtime_block->console_files[ConsoleStdinIndex].FileProtocol;
}

// A character as the program's text: UTF-8 under C.UTF-8, else a byte ('?'
// above U+00FF). <a's units are bytes in every locale.
VOID stage_character(UINT32 character) {
  UINT8* to = input.staged + input.staged_end;
  if (input.form != InputForm::WidenedBytes && locale_is_utf8()) {
    CHAR8* end = EncodeUtf8(reinterpret_cast<CHAR8*>(to), character);
    input.staged_end += static_cast<UINTN>(end - reinterpret_cast<CHAR8*>(to));
    return;
  }
  *to = character <= 0xFF ? static_cast<UINT8>(character) : UINT8('?');
  ++input.staged_end;
}

// A line end of the shell's text: one right after another is held back until
// something follows it.
VOID stage_line_end() {
  if (input.newline_held) stage_character('\n');
  input.newline_held = input.after_newline;
  if (!input.newline_held) stage_character('\n');
  input.after_newline = true;
}

// What the shell's text held back so far is staged before the next character.
VOID stage_text_character(UINT32 character) {
  if (input.newline_held) stage_character('\n');
  input.newline_held = false;
  input.after_newline = false;
  stage_character(character);
}

// One unit of the shell's text (or of <a's widened bytes).
VOID stage_unit(CHAR16 unit) {
  if (input.form == InputForm::WidenedBytes) {
    stage_character(unit);
    return;
  }
  if (input.high_surrogate != 0) {
    const CHAR16 high = input.high_surrogate;
    input.high_surrogate = 0;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      stage_text_character(0x10000 + ((UINT32(high) - 0xD800) << 10) + (unit - 0xDC00));
      return;
    }
    stage_text_character(Replacement);
  }
  if (input.cr_pending) {
    input.cr_pending = false;
    if (unit == '\n') {
      stage_line_end();
      return;
    }
    stage_text_character('\r');
  }
  if (unit == '\r') {
    input.cr_pending = true;
  } else if (unit == '\n') {
    stage_line_end();
  } else if (unit >= 0xD800 && unit <= 0xDBFF) {
    input.high_surrogate = unit;
  } else {
    stage_text_character(unit >= 0xDC00 && unit <= 0xDFFF ? Replacement : unit);
  }
}

// Units in little-endian byte order; a byte left over waits for its pair.
VOID stage_units(const UINT8* bytes, UINTN count) {
  for (UINTN index = 0; index < count; ++index) {
    if (!input.has_odd_byte) {
      input.odd_byte = bytes[index];
      input.has_odd_byte = true;
      continue;
    }
    input.has_odd_byte = false;
    stage_unit(static_cast<CHAR16>(input.odd_byte | (bytes[index] << 8)));
  }
}

// The end of the shell's text: what waited for more is what it is alone.
VOID stage_end_of_text() {
  if (input.high_surrogate != 0 || input.has_odd_byte) stage_text_character(Replacement);
  if (input.cr_pending) stage_text_character('\r');
  input.high_surrogate = 0;
  input.has_odd_byte = false;
  input.cr_pending = false;
  input.newline_held = false;
}

// <a's first read loses its last unit and later ones might too: the file's
// position goes back to the byte after the last one delivered.
VOID resynchronise(UINTN units) {
  input.position += units;
  UINT64 reached = 0;
  if (FileOpTable.GetFilePosition(input.handle, &reached) == EFI_SUCCESS &&
      reached != input.position) {
    (void)FileOpTable.SetFilePosition(input.handle, input.position);
  }
}

VOID stage_raw(UINTN count) {
  if (input.form == InputForm::Bytes) {
    CopyMem(input.staged, input.raw, count);
    input.staged_end = count;
    return;
  }
  stage_units(input.raw, count);
  if (input.form == InputForm::WidenedBytes) resynchronise(count / 2);
}

template <typename Handles>
SHELL_FILE_HANDLE standard_handle(const Handles* handles, UINTN index) {
  if (index == ConsoleStdinIndex) return handles->StdIn;
  return index == ConsoleStdoutIndex ? handles->StdOut : handles->StdErr;
}

// The shell's handle for standard input, output or error (ConsoleStdinIndex
// ...), or null.
SHELL_FILE_HANDLE shell_handle(UINTN index) {
  if (!FileOpTableFilled()) return nullptr;
  if (ShellContext.ShellParameters != nullptr) {
    return standard_handle(ShellContext.ShellParameters, index);
  }
  if (ShellContext.LegacyInterface != nullptr) {
    return standard_handle(ShellContext.LegacyInterface, index);
  }
  return nullptr;
}

HandleKind kind_of(SHELL_FILE_HANDLE handle) {
  if (handle == nullptr) return HandleKind::Console;
  EFI_FILE_INFO* info = FileOpTable.GetFileInfo(handle);
  UINT64 position = 0;
  if (info == nullptr) {
    const bool positioned = FileOpTable.GetFilePosition(handle, &position) == EFI_SUCCESS;
    return positioned ? HandleKind::Pipe : HandleKind::Console;
  }
  const bool volume_file = info->Size >= EFI_FILE_INFO_HEADER_SIZE;
  PoolFree(info);
  return volume_file ? HandleKind::VolumeFile : HandleKind::Pipe;
}

bool redirected(UINTN index) { return kind_of(shell_handle(index)) != HandleKind::Console; }

// The kind of standard input's handle, which the handle keeps, and the handle
// in input.handle unless it is the console.
HandleKind standard_input_kind() {
  if (input.kind == HandleKind::Unknown) {
    SHELL_FILE_HANDLE handle = shell_handle(ConsoleStdinIndex);
    input.kind = kind_of(handle);
    if (input.kind != HandleKind::Console) input.handle = handle;
  }
  return input.kind;
}

// Where typed keys show: the shell makes the system table's ConOut (and StdErr)
// the file that it redirects standard output (error) to, so the keys go to the
// standard error console then, and nowhere when both are redirected.
EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* echo_console() {
  EFI_SYSTEM_TABLE* table = FirmwareContext.SystemTable;
  if (!redirected(ConsoleStdoutIndex)) return table->ConOut;
  return redirected(ConsoleStderrIndex) ? nullptr : table->StdErr;
}

// The form of the first bytes of a handle with file information; the bytes
// after a byte-order mark the form drops are staged.
InputForm form_of_first_read(bool volume_file, UINT64 start, UINTN count) {
  const bool marked = count >= 2 && input.raw[0] == 0xFF && input.raw[1] == 0xFE;
  if (!marked) return InputForm::Bytes;
  if (!volume_file) return InputForm::ShellText;
  UINT64 reached = start + count;
  (void)FileOpTable.GetFilePosition(input.handle, &reached);
  return reached - start < count ? InputForm::WidenedBytes : InputForm::Bytes;
}

// Chooses the form (and reads the first bytes of a handle). The status of a
// failed first read, after which the form is still to be chosen.
EFI_STATUS choose_form() {
  input.form = InputForm::Keyboard;
  const HandleKind kind = standard_input_kind();
  if (kind == HandleKind::Console) {
    input.echo_console = echo_console();
    return EFI_SUCCESS;
  }
  const bool volume_file = kind == HandleKind::VolumeFile;
  SHELL_FILE_HANDLE handle = input.handle;
  UINT64 start = 0;
  if (volume_file) (void)FileOpTable.GetFilePosition(handle, &start);
  UINTN count = RawBytes;
  const EFI_STATUS status = FileOpTable.ReadFile(handle, &count, input.raw);
  // The next read chooses again.
  if (status != EFI_SUCCESS) {
    input.form = InputForm::Unknown;
    return status;
  }
  input.form = form_of_first_read(volume_file, start, count);
  input.position = start;
  if (count == 0) input.at_end = true;
  if (input.form != InputForm::Bytes) {
    CopyMem(input.raw, input.raw + 2, count - 2);
    count -= 2;
  }
  stage_raw(count);
  return EFI_SUCCESS;
}

// Reads the next piece of the shell's text into the stage, or notes its end.
EFI_STATUS stage_next_piece() {
  UINTN count = RawBytes;
  const EFI_STATUS status = FileOpTable.ReadFile(input.handle, &count, input.raw);
  if (status != EFI_SUCCESS) return status;
  if (count == 0) {
    input.at_end = true;
    stage_end_of_text();
    return EFI_SUCCESS;
  }
  stage_raw(count);
  return EFI_SUCCESS;
}

UINTN deliver_staged(UINT8* buffer, UINTN room) {
  UINTN count = input.staged_end - input.staged_start;
  if (count > room) count = room;
  CopyMem(buffer, input.staged + input.staged_start, count);
  input.staged_start += count;
  if (input.staged_start == input.staged_end) input.staged_start = input.staged_end = 0;
  return count;
}

VOID echo(const CHAR16* text) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* output = input.echo_console;
  if (output != nullptr) (void)output->OutputString(output, const_cast<CHAR16*>(text));
}

// Takes back the last character of the line, a whole UTF-8 one under C.UTF-8.
VOID erase_character() {
  if (input.staged_end == 0) return;
  --input.staged_end;
  if (locale_is_utf8()) {
    while (input.staged_end > 0 && (input.staged[input.staged_end] & 0xC0) == 0x80) {
      --input.staged_end;
    }
  }
  echo(u"\b \b");
}

// A key that goes into the line; refused (nothing echoed) when it and the
// line's "\n" would not fit.
VOID add_key(CHAR16 key) {
  const UINTN before = input.staged_end;
  stage_character(key >= 0xD800 && key <= 0xDFFF ? Replacement : key);
  if (input.staged_end + 1 > StandardInputLineBytes) {
    input.staged_end = before;
    return;
  }
  const CHAR16 shown[2] = {key, 0};
  echo(shown);
}

// Edits a line from the keys until Enter or an end key; the line is then staged.
EFI_STATUS edit_line(EFI_FILE_PROTOCOL* console) {
  input.staged_start = input.staged_end = 0;
  for (;;) {
    CHAR16 key = 0;
    UINTN size = sizeof(key) + 1;
    const EFI_STATUS status = console->Read(console, &size, &key);
    if (status != EFI_SUCCESS) return status;
    // A key with a scan code stores nothing.
    if (size == 0) continue;
    if (key == '\r' || key == '\n') {
      echo(u"\r\n");
      stage_character('\n');
      return EFI_SUCCESS;
    }
    if (key == KeyEndOfTransmission || key == KeySubstitute) return EFI_SUCCESS;
    if (key == '\b' || key == KeyDelete) {
      erase_character();
    } else if (key >= 0x20 || key == '\t') {
      add_key(key);
    }
  }
}

bool reads_redirection(EFI_FILE_PROTOCOL* console) {
  return is_standard_input(console) && standard_input_kind() != HandleKind::Console;
}

// Where the program is in the file: the handle's position (the shell's in
// file bytes for <a too, which input.position follows) less what is staged.
EFI_STATUS delivered_position(UINT64* position) {
  UINT64 reached = input.position;
  if (input.form != InputForm::WidenedBytes) {
    const EFI_STATUS status = FileOpTable.GetFilePosition(input.handle, &reached);
    if (status != EFI_SUCCESS) return status;
  }
  *position = reached - (input.staged_end - input.staged_start);
  return EFI_SUCCESS;
}

// The offset whence counts from: the start, the position delivered, the end.
EFI_STATUS seek_base(int whence, UINT64* base) {
  *base = 0;
  if (whence == SEEK_CUR) return delivered_position(base);
  if (whence != SEEK_END) return EFI_SUCCESS;
  EFI_FILE_INFO* info = FileOpTable.GetFileInfo(input.handle);
  if (info == nullptr) return EFI_DEVICE_ERROR;
  *base = info->FileSize;
  (void)PoolFree(info);
  return EFI_SUCCESS;
}

// The file read again from target: nothing staged or half-read is kept.
EFI_STATUS move_to(UINT64 target) {
  const EFI_STATUS status = FileOpTable.SetFilePosition(input.handle, target);
  if (status != EFI_SUCCESS) return status;
  input.position = target;
  input.staged_start = input.staged_end = 0;
  input.at_end = false;
  input.has_odd_byte = false;
  return EFI_SUCCESS;
}

off_t seek_standard_input(off_t offset, int whence) {
  if (standard_input_kind() != HandleKind::VolumeFile) return fail_with_errno(ESPIPE);
  // The form (and with it what the position means) is known after the first read.
  if (input.form == InputForm::Unknown) {
    const EFI_STATUS chosen = choose_form();
    if (chosen != EFI_SUCCESS) return fail_with_status(chosen);
  }
  UINT64 base = 0;
  EFI_STATUS status = seek_base(whence, &base);
  if (status != EFI_SUCCESS) return fail_with_status(status);
  const off_t from = static_cast<off_t>(base);
  if (offset < -from || (offset > 0 && from > INT64_MAX - offset)) return fail_with_errno(EINVAL);
  const off_t target = from + offset;
  // The position asked for as it is: what is staged stays for the next read.
  if (whence == SEEK_CUR && offset == 0) return target;
  status = move_to(static_cast<UINT64>(target));
  return status == EFI_SUCCESS ? target : fail_with_status(status);
}

// A file's own record; a pipe's is one of a FIFO, empty and readable.
int standard_input_status(struct stat* status) {
  if (standard_input_kind() == HandleKind::Pipe) {
    ZeroMem(status, sizeof(*status));
    status->st_mode = S_IFIFO | 0444;
    status->st_nlink = 1;
    status->st_blksize = StatusBlockSize;
    clear_error_pair();
    return 0;
  }
  EFI_FILE_INFO* info = FileOpTable.GetFileInfo(input.handle);
  const EFI_STATUS converted = info_to_status(info, status);
  if (info != nullptr) (void)PoolFree(info);
  if (converted != EFI_SUCCESS) return fail_with_status(converted);
  clear_error_pair();
  return 0;
}

constexpr StandardInputCalls RedirectedInputCalls = {reads_redirection, seek_standard_input,
                                                     standard_input_status};

}  // namespace

VOID take_standard_input() {
  input = {};
  console_read = read_standard_input;
  standard_input_calls = &RedirectedInputCalls;
}

EFI_STATUS read_standard_input(EFI_FILE_PROTOCOL* console, UINTN* buffer_size, VOID* buffer,
                               int) {
  if (!is_standard_input(console)) return console->Read(console, buffer_size, buffer);
  EFI_STATUS status = EFI_SUCCESS;
  if (input.form == InputForm::Unknown) status = choose_form();
  const UINTN room = *buffer_size;
  *buffer_size = 0;
  if (status != EFI_SUCCESS || room == 0) return status;
  auto* bytes = static_cast<UINT8*>(buffer);
  if (input.staged_end > input.staged_start) {
    *buffer_size = deliver_staged(bytes, room);
    return EFI_SUCCESS;
  }
  if (input.form == InputForm::Keyboard) {
    status = edit_line(console);
  } else if (input.form == InputForm::Bytes) {
    *buffer_size = room;
    return FileOpTable.ReadFile(input.handle, buffer_size, buffer);
  } else {
    // A piece may hold nothing to deliver (a mark, a held line end).
    while (status == EFI_SUCCESS && !input.at_end && input.staged_end == 0) {
      status = stage_next_piece();
    }
  }
  if (status != EFI_SUCCESS) return status;
  *buffer_size = deliver_staged(bytes, room);
  return EFI_SUCCESS;
}

}  // namespace rt
