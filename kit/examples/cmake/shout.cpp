// shout: writes its arguments in capitals (ASCII letters), one a line.
#include <unistd.h>

#include "text.h"

namespace {

class Shouter {
 public:
  void line(const char* text) {
    for (const char* at = text; *at != '\0'; ++at) {
      char letter = *at >= 'a' && *at <= 'z' ? char(*at - 'a' + 'A') : *at;
      (void)write(STDOUT_FILENO, &letter, 1);
    }
    (void)write(STDOUT_FILENO, "\n", 1);
    ++lines_;
  }
  unsigned int lines() const { return lines_; }

 private:
  unsigned int lines_ = 0;
};

// A global with a constructor: the runtime constructs it before main.
Shouter shouter;

}  // namespace

int main(int argc, char* argv[]) {
  for (int index = 1; index < argc; ++index) shouter.line(argv[index]);
  return shouter.lines() > 0 ? 0 : 1;
}
