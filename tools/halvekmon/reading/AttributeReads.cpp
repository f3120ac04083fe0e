/*
 * Wraps the library's C getters so that each read returns its status code together with the value,
 * if there is one. The number readers share ToNumber, while ReadText manages a growing buffer and
 * passes its result through SafeText before anyone sees it.
 */
#include "tools/halvekmon/reading/AttributeReads.h"

#include <cstring>
#include <vector>

#include "qxhalvek.h"
#include "tools/halvekmon/output/TextSafety.h"

namespace halvekmon {
namespace {

template <typename tValue>
tNumber ToNumber(int32_t code, tValue value) {
  tNumber read;
  read.code = code;
  // Negative codes are errors and leave the value empty; a positive code is a warning and keeps
  // it. All numbers travel as double, which holds integers exactly up to 2^53.
  if (code >= 0) read.value = static_cast<double>(value);
  return read;
}

}  // namespace

tNumber ReadU32(uint32_t session, uint32_t attribute, uint32_t index) {
  uint32_t value = 0;
  const int32_t code = QxHalvek_GetIndexedAttributeU32(session, attribute, index, &value);
  return ToNumber(code, value);
}

tNumber ReadU64(uint32_t session, uint32_t attribute, uint32_t index) {
  uint64_t value = 0;
  const int32_t code = QxHalvek_GetIndexedAttributeU64(session, attribute, index, &value);
  return ToNumber(code, value);
}

tNumber ReadD64(uint32_t session, uint32_t attribute, uint32_t index) {
  double value = 0;
  const int32_t code = QxHalvek_GetIndexedAttributeD64(session, attribute, index, &value);
  return ToNumber(code, value);
}

tText ReadText(uint32_t session, uint32_t attribute, uint32_t index) {
  // Most texts fit the first buffer; a longer one is asked again with the size
  // the library names, a few times at most in case it keeps growing.
  std::vector<char> buffer(256);
  tText read;
  for (int attempt = 0; attempt < 4; ++attempt) {
    uint32_t size = static_cast<uint32_t>(buffer.size());
    read.code = QxHalvek_GetIndexedAttributeSTR(session, attribute, index, buffer.data(), &size);
    // Asks again only if the library names a larger size, such as 300 for the first 256 bytes;
    // otherwise the error code stands and no text is set.
    if (read.code == QXHALVEK_ERROR_BUFFER_TOO_SMALL && size > buffer.size()) {
      buffer.assign(size, '\0');
      continue;
    }
    break;
  }
  if (read.code >= 0) {
    // Stops at the first null, or at the buffer's end when there is none, so an unterminated text
    // is not read past its storage.
    const void* end = std::memchr(buffer.data(), '\0', buffer.size());
    const size_t length = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - buffer.data())
                                         : buffer.size();
    read.value = SafeText(std::string(buffer.data(), length));
  }
  return read;
}

std::string LibraryVersion() {
  const tText version = ReadText(0, QXHALVEK_ATTR_LIBRARY_VERSION);
  return version.Ok() ? *version.value : "unknown";
}

}  // namespace halvekmon
