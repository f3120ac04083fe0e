#include "tools/halvekmon/output/StandardStreams.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <streambuf>

#include "tools/halvekmon/os/HostPlatform.h"
#include "tools/halvekmon/reading/Assessment.h"

namespace halvekmon {
namespace {

// Standard output is written when the monitor flushes it (after each look,
// each message) or when this much has gathered.
constexpr size_t kOutputBufferSize = 65536;

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length a lead byte announces: 1 for ASCII and for a byte that can
// start no sequence.
size_t AnnouncedLength(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// The next character at `at`: its code point and how many bytes it takes;
// an invalid sequence is U+FFFD taking one byte.
uint32_t NextCharacter(const std::string& text, size_t at, size_t& length) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  length = 1;
  if (lead < 0x80) return lead;
  const size_t announced = AnnouncedLength(lead);
  if (announced == 1 || at + announced > text.size()) return 0xFFFD;
  uint32_t point = lead & (announced == 2 ? 0x1Fu : announced == 3 ? 0x0Fu : 0x07u);
  for (size_t i = 1; i < announced; ++i) {
    if (!IsContinuation(byte(at + i))) return 0xFFFD;
    point = (point << 6) | (byte(at + i) & 0x3Fu);
  }
  const bool overlong = (announced == 3 && point < 0x800) || (announced == 4 && point < 0x10000);
  if (overlong || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return 0xFFFD;
  length = announced;
  return point;
}

// How much of `text` is whole UTF-8 sequences: a sequence cut by the end
// waits for its remaining bytes.
size_t WholeLength(const std::string& text) {
  size_t start = text.size();
  while (start > 0 && text.size() - start < 3 && IsContinuation(static_cast<uint8_t>(text[start - 1]))) --start;
  if (start == 0) return text.size();
  const size_t announced = AnnouncedLength(static_cast<uint8_t>(text[start - 1]));
  return text.size() - (start - 1) < announced ? start - 1 : text.size();
}

// Decided once: the first call asks the C library, which main does before
// any thread starts.
bool Utf8Locale() {
  static const bool utf8 = LocaleIsUtf8();
  return utf8;
}

// std::cout and std::cerr on the monitor's own writes. Threads may write to
// standard error at the same time (the exporter's messages); each piece
// goes out whole, under the lock.
class tMonitorStreamBuffer : public std::streambuf {
 public:
  explicit tMonitorStreamBuffer(eStandardStream stream) : stream_(stream) {}

  bool Written() const { return written_; }

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
    const char character = static_cast<char>(c);
    xsputn(&character, 1);
    return c;
  }

  std::streamsize xsputn(const char* text, std::streamsize size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.append(text, static_cast<size_t>(size));
    if (stream_ == eStandardStream::kError || pending_.size() >= kOutputBufferSize) Flush();
    return size;
  }

  int sync() override {
    std::lock_guard<std::mutex> lock(mutex_);
    Flush();
    return 0;
  }

 private:
  void Flush() {
    const size_t whole = WholeLength(pending_);
    std::string text = pending_.substr(0, whole);
    pending_.erase(0, whole);
    if (!Utf8Locale()) text = AsciiText(text);
    if (text.empty()) return;
    std::string reason;
    const eWriteResult result = WriteStandardStream(stream_, text.data(), text.size(), reason);
    // Standard error that cannot be written has nowhere to say so.
    if (stream_ == eStandardStream::kError) return;
    if (result == eWriteResult::kWritten) {
      written_ = true;
    } else if (result == eWriteResult::kReaderGone) {
      EndForClosedOutput();
    } else {
      const std::string message = "halvekmon: cannot write standard output: " + AsciiText(reason) + "\n";
      std::string ignored;
      WriteStandardStream(eStandardStream::kError, message.data(), message.size(), ignored);
      EndAtOnce(kExitNothingRead);
    }
  }

  const eStandardStream stream_;
  std::mutex mutex_;
  std::string pending_;
  std::atomic<bool> written_{false};
};

tMonitorStreamBuffer* gOutput = nullptr;

}  // namespace

void UseMonitorStreams() {
  Utf8Locale();
  // Never freed: the streams use them until the process ends, when the
  // standard library flushes std::cout through them.
  gOutput = new tMonitorStreamBuffer(eStandardStream::kOutput);
  std::cout.rdbuf(gOutput);
  std::cerr.rdbuf(new tMonitorStreamBuffer(eStandardStream::kError));
}

const char* DegreeSign() { return Utf8Locale() ? "\u00b0" : ""; }

const char* Arrow() { return Utf8Locale() ? "\u2192" : "->"; }

std::string ForTheLocale(const std::string& text, bool json) {
  if (Utf8Locale()) return text;
  return json ? AsciiJson(text) : AsciiText(text);
}

std::string AsciiText(const std::string& text) {
  std::string ascii;
  ascii.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    size_t length = 1;
    const uint32_t point = NextCharacter(text, at, length);
    ascii += point < 0x80 ? static_cast<char>(point) : '?';
    at += length;
  }
  return ascii;
}

std::string AsciiJson(const std::string& text) {
  std::string ascii;
  ascii.reserve(text.size());
  const auto escape = [&](uint32_t unit) {
    char escaped[16];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(unit));
    ascii += escaped;
  };
  for (size_t at = 0; at < text.size();) {
    size_t length = 1;
    const uint32_t point = NextCharacter(text, at, length);
    at += length;
    if (point < 0x80) {
      ascii += static_cast<char>(point);
    } else if (point < 0x10000) {
      escape(point);
    } else {
      escape(0xD800 + ((point - 0x10000) >> 10));
      escape(0xDC00 + ((point - 0x10000) & 0x3FF));
    }
  }
  return ascii;
}

void EndIfOutputReaderGone() {
  if (gOutput != nullptr && gOutput->Written() && StandardOutputReaderGone()) EndForClosedOutput();
}

}  // namespace halvekmon
