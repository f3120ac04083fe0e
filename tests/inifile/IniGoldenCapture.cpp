// Writes the golden dumps that IniGoldenTests replays (the format is in
// IniGoldenDump.h), from the parser as it is built now. Run it only when the
// parser's results are meant to change, and read the difference it makes:
//
//   ini_golden_capture files OUT ROOT PATH...  the files' texts, named by
//                                              their paths below ROOT
//   ini_golden_capture generated OUT COUNT     the generator's texts 0 to COUNT-1
//   ini_golden_capture again OUT IN            the texts of the dump IN again
//
// tests/inifile/update-golden-dumps runs it for every dump of
// tests/fixtures/iniparser.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/inifile/IniGoldenDump.h"
#include "tests/inifile/IniTextGenerator.h"

namespace {

bool ReadBytes(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::string Heading(const std::string& command) {
  return "# INI parser golden dump: every lookup of each text, replayed by tests/inifile/IniGoldenTests.cpp.\n"
         "# The format is described in tests/inifile/IniGoldenDump.h. Made by: ini_golden_capture " +
         command + " (see tests/inifile/update-golden-dumps).\n";
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "ini_golden_capture: %s\n", message.c_str());
  return 1;
}

int Usage() {
  return Fail("usage: ini_golden_capture files OUT ROOT PATH... | generated OUT COUNT | again OUT IN");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const std::string command = argv[1];
  std::string dump = Heading(command);
  if (command == "files") {
    const std::string root = std::string(argv[3]) + "/";
    for (int i = 4; i < argc; ++i) {
      const std::string path = argv[i];
      std::string text;
      if (!ReadBytes(path, &text)) return Fail("cannot read " + path);
      const std::string name = path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
      dump += qxtest::EntryLines(name, text, true);
    }
  } else if (command == "generated" && argc == 4) {
    const unsigned long long count = std::strtoull(argv[3], nullptr, 10);
    for (unsigned long long number = 0; number < count; ++number) {
      dump += qxtest::EntryLines(qxtest::GeneratedName(number), qxtest::GeneratedIniText(number), false);
    }
  } else if (command == "again" && argc == 4) {
    std::vector<qxtest::tGoldenEntry> entries;
    std::string error;
    if (!qxtest::ReadGoldenFile(argv[3], &entries, &error)) return Fail(error);
    for (const qxtest::tGoldenEntry& entry : entries) {
      if (entry.generated) return Fail("again is for stored texts; make generated ones anew");
      dump += qxtest::EntryLines(entry.name, entry.text, true);
    }
  } else {
    return Usage();
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << dump;
  out.close();
  if (!out) return Fail(std::string("cannot write ") + argv[2]);
  return 0;
}
