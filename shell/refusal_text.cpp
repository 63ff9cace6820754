#include "shell/refusal_text.h"

#include <cstring>

#include "shell/run_texts.h"

namespace tobrino {

namespace {

// The not-found message is put together in a buffer of this many bytes.
constexpr std::size_t kNotFoundCapacity = 512;

// The path, shortened at a character boundary where needed, and the text: the
// text itself is never cut.
std::string NotFoundMessage(const char* path, CharWidthFn charWidth) {
  const std::size_t room = kNotFoundCapacity - 1 - (sizeof(text::kNotFoundSuffix) - 1);
  const std::size_t length = std::strlen(path);
  std::size_t keep = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(path);
  while (keep < length) {
    const std::size_t width = charWidth(bytes + keep, length - keep);
    if (keep + width > room) break;
    keep += width;
  }
  return std::string(path, keep) + text::kNotFoundSuffix;
}

}  // namespace

std::string RefusalText(Refusal reason, const char* path, CharWidthFn charWidth) {
  switch (reason) {
    case Refusal::kNotFound:
      return NotFoundMessage(path, charWidth);
    case Refusal::kCannotRead:
      return text::kCannotRead;
    case Refusal::kNotWave:
      return text::kNotWave;
    case Refusal::kUnsupported:
      return text::kUnsupported;
    case Refusal::kOutOfMemory:
      return text::kOutOfMemory;
    case Refusal::kNameTooLong:
      return std::string(path) + text::kNameTooLongSuffix;
    case Refusal::kOutputIsInput:
      return std::string(path) + text::kOutputIsInputSuffix;
    case Refusal::kNone:
      break;
  }
  return {};
}

}  // namespace tobrino
