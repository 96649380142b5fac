// Runs every fuzz target of this folder on pseudo-random inputs in the ordinary
// host builds, which have no libFuzzer: a short regression run under the
// sanitizers of those builds, in both widths.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

int main(int Argc, char** Argv) {
  const long Runs = Argc > 1 ? strtol(Argv[1], nullptr, 10) : 20000;
  std::mt19937 Random(12345);
  std::vector<uint8_t> Input;
  for (long Run = 0; Run < Runs; ++Run) {
    Input.resize(Random() % 600);
    for (uint8_t& Byte : Input) Byte = uint8_t(Random());
    LLVMFuzzerTestOneInput(Input.data(), Input.size());
  }
  printf("%ld inputs\n", Runs);
  return 0;
}
