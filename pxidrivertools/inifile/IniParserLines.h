// The INI parser's line rules (IniParser*.cpp): how a text's lines become
// the sections and keys of the parser's table.
#pragma once

#include "pxidrivertools/inifile/IniParserTable.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

// Reads the lines of the parser's text from begin up to end, where a
// terminator lies, into its table, cutting names and values out in place.
// Throws std::bad_alloc when out of memory, leaving the lines read before.
void ReadLines(tIniParser& parser, char* begin, char* end);

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
