#include "frontend/refusal_text.h"

#include <cstring>

#include "frontend/run_texts.h"

namespace tobrino {

namespace {

// The not-found message is put together in a buffer of this many bytes.
constexpr std::size_t kNotFoundCapacity = 512;

// The path, shortened at a character boundary where needed, and the text: the
// text itself is never cut. Both count in the bytes of the texts' encoding.
std::string NotFoundMessage(const char* path, const UserTexts& texts) {
  const std::string suffix = texts(text::kNotFoundSuffix);
  const std::size_t room = kNotFoundCapacity - 1 - suffix.size();
  const CharWidthFn charWidth = texts.charWidth();
  const std::size_t length = std::strlen(path);
  std::size_t keep = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(path);
  while (keep < length) {
    const std::size_t width = charWidth(bytes + keep, length - keep);
    if (keep + width > room) break;
    keep += width;
  }
  return std::string(path, keep) + suffix;
}

}  // namespace

std::string RefusalText(Refusal reason, const char* path, const UserTexts& texts) {
  switch (reason) {
    case Refusal::kNotFound:
      return NotFoundMessage(path, texts);
    case Refusal::kCannotRead:
      return texts(text::kCannotRead);
    case Refusal::kNotWave:
      return texts(text::kNotWave);
    case Refusal::kUnsupported:
      return texts(text::kUnsupported);
    case Refusal::kOutOfMemory:
      return texts(text::kOutOfMemory);
    case Refusal::kNameTooLong:
      return std::string(path) + texts(text::kNameTooLongSuffix);
    case Refusal::kOutputIsInput:
      return std::string(path) + texts(text::kOutputIsInputSuffix);
    case Refusal::kSameOutput:
      return std::string(path) + texts(text::kSameOutputSuffix);
    case Refusal::kNoWaveFiles:
      return std::string(path) + texts(text::kNoWaveFilesSuffix);
    case Refusal::kFolderUnreadable:
      return std::string(path) + texts(text::kFolderUnreadableSuffix);
    case Refusal::kNone:
      break;
  }
  return {};
}

}  // namespace tobrino
