// The descriptor table itself: dup2 and shared handles, close and its errors,
// and the helpers that streams and file status share with the calls.
#include "descriptor_test.h"

namespace rt {
namespace testing_support {

// The cases of every descriptor test file run under both shell generations.
INSTANTIATE_TEST_SUITE_P(BothShells, DescriptorTest,
                         ::testing::Values(ShellKind::Current, ShellKind::Legacy), ShellKindName);

namespace {

// dup2 copies the slot record, so two slots then hold one handle. No count of users is checked
// here: the handle counts as shared as long as another slot holds it too, and close passes it to
// the shell only from the last such slot.
TEST_P(DescriptorTest, Dup2SharesTheHandleUntilTheLastSlotCloses) {
  Vol->AddFile("data.txt", "hello");
  int Fd = open("data.txt", O_RDONLY);
  ASSERT_EQ(Fd, 0);
  errno = UntouchedErrno;
  EXPECT_EQ(dup2(Fd, Fd), Fd);
  EXPECT_EQ(SlotsInUse(), 1u);
  EXPECT_FALSE(handle_is_shared(Fd));

  EXPECT_EQ(dup2(Fd, 5), 5);
  EXPECT_EQ(errno, UntouchedErrno);
  const DescriptorSlot& Copy = runtime_block->descriptors[5];
  EXPECT_EQ(Copy.handle, runtime_block->descriptors[0].handle);
  EXPECT_EQ(Copy.type_and_mode, 0x81FFu);
  // The copy in slot 5 still carries number 0, so this field does not tell which slot a record
  // sits in.
  EXPECT_EQ(Copy.slot_number, 0u) << "the whole record is copied";
  EXPECT_TRUE(handle_is_shared(Fd));
  EXPECT_TRUE(handle_is_shared(5));
  EXPECT_EQ(open("data.txt", O_RDONLY), 1) << "slot 5 is in use now, 1 is the lowest free";
  EXPECT_EQ(close(1), 0);

  // The close of descriptor 1 above had a handle of its own and reached the shell. Clearing the
  // log here lets the two counts below see the shared handle alone: 0 calls after the first close,
  // 1 after the second.
  Fw.ClearCallLog();
  EXPECT_EQ(close(Fd), 0);
  EXPECT_EQ(Fw.CallCount(CloseCallName()), 0u);
  EXPECT_EQ(Fw.OpenFileHandles(), 1u);
  EXPECT_FALSE(handle_is_shared(5));
  char Buffer[8] = {};
  EXPECT_EQ(read(5, Buffer, 5), 5);
  EXPECT_STREQ(Buffer, "hello");
  EXPECT_EQ(close(5), 0);
  EXPECT_EQ(Fw.CallCount(CloseCallName()), 1u);

  EXPECT_EQ(dup2(0, 3), -1) << "not open";
  EXPECT_EQ(errno, EBADF);
  Fd = open("stdout:", O_WRONLY);
  ASSERT_EQ(Fd, 0);
  // The source is open here, so EBADF can only come from the target number. The table has slots 0
  // to 19, which makes 20 the first number past it.
  for (int Bad : {20, -1, 1000}) {
    errno = UntouchedErrno;
    EXPECT_EQ(dup2(Fd, Bad), -1) << Bad;
    EXPECT_EQ(errno, EBADF);
  }
  EXPECT_EQ(close(Fd), 0);
}

// The target's record is overwritten without a close. Closing A then only frees its slot, because
// B shares the handle, and closing B closes the handle of a.txt; that of b.txt is still open
// afterwards.
TEST_P(DescriptorTest, Dup2OntoAnOpenSlotLeavesItsHandleToTheCaller) {
  Vol->AddFile("a.txt", "a");
  Vol->AddFile("b.txt", "b");
  int A = open("a.txt", O_RDONLY);
  int B = open("b.txt", O_RDONLY);
  ASSERT_EQ(A, 0);
  ASSERT_EQ(B, 1);
  // Taken before dup2, since the slot holds the only other copy of this pointer and the case needs
  // it to close the file at the end.
  auto* Orphan = static_cast<SHELL_FILE_HANDLE>(runtime_block->descriptors[B].handle);
  EXPECT_EQ(dup2(A, B), B);
  EXPECT_EQ(close(A), 0);
  EXPECT_EQ(close(B), 0);
  EXPECT_EQ(Fw.OpenFileHandles(), 1u) << "b.txt's handle was overwritten, not closed";
  EXPECT_EQ(FileOpTable.CloseFile(Orphan), EFI_SUCCESS);
}

TEST_P(DescriptorTest, CloseErrors) {
  // 0 and 19 are the ends of the table with nothing open in them, -1 and 20 lie just outside it.
  // Both kinds give the same answer.
  for (int Bad : {-1, 0, 19, 20}) {
    last_efi_status = EFI_DEVICE_ERROR;
    EXPECT_EQ(close(Bad), -1) << Bad;
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(last_efi_status, EFI_SUCCESS);
  }
  // read, write and dup2 leave last_efi_status alone.
  last_efi_status = EFI_DEVICE_ERROR;
  char Byte = 0;
  EXPECT_EQ(read(3, &Byte, 1), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(write(-2, &Byte, 1), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(last_efi_status, EFI_DEVICE_ERROR);

  // A failing close frees the slot anyway.
  Vol->AddFile("data.txt", "hello");
  int Fd = open("data.txt", O_RDONLY);
  ASSERT_EQ(Fd, 0);
  // The slot is free after the failing close, so the handle has to be remembered first.
  auto* Handle = static_cast<SHELL_FILE_HANDLE>(runtime_block->descriptors[Fd].handle);
  Fw.FailCall(CloseCallName(), 1, EFI_DEVICE_ERROR);
  EXPECT_EQ(close(Fd), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(last_efi_status, EFI_DEVICE_ERROR);
  EXPECT_FALSE(descriptor_is_open(Fd));
  // The injected failure did not close it; the case cleans up.
  EXPECT_EQ(FileOpTable.CloseFile(Handle), EFI_SUCCESS);
}

TEST_P(DescriptorTest, DescriptorHelpers) {
  EXPECT_FALSE(descriptor_is_open(0));
  EXPECT_FALSE(descriptor_is_open(-1));
  EXPECT_FALSE(descriptor_is_open(20));
  // Reserving takes the lowest slot whose type_and_mode is 0 and marks it there, before any handle
  // exists.
  EXPECT_EQ(reserve_descriptor(), 0);
  EXPECT_EQ(runtime_block->descriptors[0].type_and_mode, 0x400000u);
  EXPECT_TRUE(descriptor_is_open(0)) << "a reserved slot counts as in use";
  EXPECT_EQ(reserve_descriptor(), 1);
  // Storing 0 is all it takes to give a reserved slot back, and the next reservation finds slot 0
  // again although 1 is still taken.
  runtime_block->descriptors[0].type_and_mode = 0;
  EXPECT_EQ(reserve_descriptor(), 0);
  runtime_block->descriptors[0].type_and_mode = 0;
  runtime_block->descriptors[1].type_and_mode = 0;

  // The console test is an address range over the three objects, both ends included.
  int In = open("stdin:", O_RDONLY);
  int Err = open("stderr:", O_WRONLY);
  ASSERT_EQ(In, 0);
  ASSERT_EQ(Err, 1);
  EXPECT_TRUE(descriptor_is_console(In));
  EXPECT_TRUE(descriptor_is_console(Err));
  EXPECT_EQ(close(In), 0);
  EXPECT_EQ(close(Err), 0);
  Vol->AddFile("data.txt", "x");
  int File = open("data.txt", O_RDONLY);
  EXPECT_FALSE(descriptor_is_console(File));
  EXPECT_EQ(close(File), 0);
  EXPECT_FALSE(descriptor_is_console(File)) << "closed";
}

}  // namespace
}  // namespace testing_support
}  // namespace rt
