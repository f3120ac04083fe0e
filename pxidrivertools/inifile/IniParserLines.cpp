#include "pxidrivertools/inifile/IniParserLines.h"

#include <cstring>

#include "pxidrivertools/inifile/IniParserValues.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {
namespace {

char* SkipBlanks(char* begin, const char* end) {
  while (begin < end && IsIniBlank(*begin)) ++begin;
  return begin;
}

char* DropBlanks(const char* begin, char* end) {
  while (end > begin && IsIniBlank(end[-1])) --end;
  return end;
}

char* Find(char* begin, const char* end, char c) {
  return static_cast<char*>(std::memchr(begin, c, static_cast<size_t>(end - begin)));
}

// A header "[name]", begin just after the "[": the name is what lies before
// the first "]", blanks around it cut; anything after the "]" is ignored.
// Its section receives the key lines that follow. A header without a "]" or
// without a name changes nothing.
void ReadHeader(tIniParser& parser, uint32_t& receiving, char* begin, char* end) {
  char* const close = Find(begin, end, ']');
  if (close == nullptr) return;
  char* const nameBegin = SkipBlanks(begin, close);
  char* const nameEnd = DropBlanks(nameBegin, close);
  if (nameBegin == nameEnd) return;
  *nameEnd = '\0';
  receiving = OpenSection(parser, nameBegin, static_cast<size_t>(nameEnd - nameBegin));
}

// A key line "name = value", begin at its first byte that is no blank: the
// name before the first "=", the value after it (later "=" belong to the
// value), each with the blanks around it cut; a value enclosed in double
// quotes loses them. A line without "=", name or value is skipped, and so
// is a key line before the first header.
void ReadKeyLine(tIniParser& parser, uint32_t receiving, char* begin, char* end) {
  char* const equals = Find(begin, end, '=');
  if (equals == nullptr || equals == begin) return;
  char* valueBegin = SkipBlanks(equals + 1, end);
  if (valueBegin == end || receiving == kNoRecord) return;
  char* const nameEnd = DropBlanks(begin, equals);
  char* valueEnd = DropBlanks(valueBegin, end);
  if (*valueBegin == '"' && valueEnd - valueBegin >= 2 && valueEnd[-1] == '"') {
    ++valueBegin;
    --valueEnd;
  }
  const bool hasBackslash = Find(valueBegin, valueEnd, '\\') != nullptr;
  *nameEnd = '\0';
  *valueEnd = '\0';
  AddKey(parser, receiving, begin, static_cast<size_t>(nameEnd - begin), valueBegin, hasBackslash);
}

// One line, its terminator at end: a comment (";" first), a header ("["
// first), a key line, or nothing (blank or malformed: skipped without error).
void ReadLine(tIniParser& parser, uint32_t& receiving, char* begin, char* end) {
  begin = SkipBlanks(begin, end);
  if (begin == end || *begin == ';') return;
  if (*begin == '[') {
    ReadHeader(parser, receiving, begin + 1, end);
  } else {
    ReadKeyLine(parser, receiving, begin, end);
  }
}

}  // namespace

// A line ends at CR, LF or a NUL byte, or at the end of the text, where the
// text's terminator (a NUL) lies. Every one of them simply ends a line: the
// empty line between the two bytes of a CR LF pair, like any empty line,
// adds nothing.
void ReadLines(tIniParser& parser, char* begin, char* end) {
  uint32_t receiving = kNoRecord;  // the section of the last header, none before the first
  for (char* line = begin;;) {
    char* lineEnd = line;
    while (*lineEnd != '\r' && *lineEnd != '\n' && *lineEnd != '\0') ++lineEnd;
    ReadLine(parser, receiving, line, lineEnd);
    if (lineEnd >= end) return;
    line = lineEnd + 1;
  }
}

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
