// halvekmon's command line: the input, cut at NUL bytes, is the argument
// list after the program name. What the parser prints goes nowhere.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "source/LibraryLifetime.h"
#include "tools/halvekmon/cli/Options.h"

namespace {
// A stream buffer that drops everything written to it.
class tDiscard : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static tDiscard discarded;
  std::cout.rdbuf(&discarded);
  std::cerr.rdbuf(&discarded);
  nQXHALVEK100::AttachProcess();  // --version asks the library
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words = qxfuzz::SplitAtNul(data, size, 64);
  words.insert(words.begin(), "halvekmon");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  halvekmon::tOptions options;
  halvekmon::ParseOptions(static_cast<int>(words.size()), argv.data(), options);
  return 0;
}
