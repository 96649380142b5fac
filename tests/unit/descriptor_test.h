// The fixtures of the descriptor tests (descriptors_*test.cpp): descriptor
// calls over console pseudo-files and shell files, against the simulated
// firmware under both shell generations or under the current shell alone.
#pragma once

#include "libc_fixture.h"

#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "libc/console_file.h"
#include "libc/error_pair.h"

namespace rt {
namespace testing_support {

class DescriptorTest : public LibcTest {};
class CurrentShellDescriptorTest : public CurrentShellLibcTest {};

}  // namespace testing_support
}  // namespace rt
