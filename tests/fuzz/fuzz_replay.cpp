// Runs every fuzz target of this folder in the ordinary host builds, which
// have no libFuzzer: first each input of the target's committed corpus, then
// pseudo-random inputs; a short regression run under the sanitizers of those
// builds, in both widths. Arguments: [number of random inputs] [corpus folder].
#include <dirent.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace {

size_t ReplayCorpus(const char* Folder) {
  DIR* Directory = opendir(Folder);
  if (Directory == nullptr) return 0;
  std::vector<std::string> Names;
  while (dirent* Entry = readdir(Directory)) {
    if (Entry->d_name[0] != '.') Names.push_back(Entry->d_name);
  }
  closedir(Directory);
  std::sort(Names.begin(), Names.end());
  for (const std::string& Name : Names) {
    const std::string Path = std::string(Folder) + "/" + Name;
    FILE* File = fopen(Path.c_str(), "rb");
    if (File == nullptr) continue;
    std::vector<uint8_t> Input;
    int Byte;
    while ((Byte = fgetc(File)) != EOF) Input.push_back(static_cast<uint8_t>(Byte));
    fclose(File);
    LLVMFuzzerTestOneInput(Input.data(), Input.size());
  }
  return Names.size();
}

}  // namespace

int main(int Argc, char** Argv) {
  const long Runs = Argc > 1 ? strtol(Argv[1], nullptr, 10) : 20000;
  const size_t Seeds = Argc > 2 ? ReplayCorpus(Argv[2]) : 0;
  std::mt19937 Random(12345);
  std::vector<uint8_t> Input;
  for (long Run = 0; Run < Runs; ++Run) {
    Input.resize(Random() % 600);
    for (uint8_t& Byte : Input) Byte = uint8_t(Random());
    LLVMFuzzerTestOneInput(Input.data(), Input.size());
  }
  printf("%zu corpus inputs, %ld random inputs\n", Seeds, Runs);
  return 0;
}
