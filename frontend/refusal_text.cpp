#include "frontend/refusal_text.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "conversion/low_pass.h"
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

// The names of the format tags that the user may know a file by.
struct TagName {
  std::uint16_t tag;
  const char* name;
};
constexpr TagName kTagNames[] = {
    {0x0001, "PCM"},       {0x0002, "ADPCM"},    {0x0003, "float"}, {0x0006, "A-law"},
    {0x0011, "IMA ADPCM"}, {0x0031, "GSM 6.10"}, {0x0050, "MPEG"},  {0x0055, "MP3"},
};

// The format tag's name in the user's language; empty where it has none.
std::string TagName(std::uint16_t tag, const UserTexts& texts) {
  if (tag == 0x0007) return texts(text::kMuLawName);
  for (const struct TagName& known : kTagNames) {
    if (known.tag == tag) return known.name;
  }
  return {};
}

// 0x and four hexadecimal digits, then the name where there is one.
std::string TagText(std::uint16_t tag, const UserTexts& texts) {
  char number[8];
  std::snprintf(number, sizeof number, "0x%04X", static_cast<unsigned>(tag));
  const std::string name = TagName(tag, texts);
  return name.empty() ? number : std::string(number) + " (" + name + ")";
}

}  // namespace

std::string FormatFieldText(const FormatField& field, const UserTexts& texts) {
  using Kind = FormatField::Kind;
  const std::string value = std::to_string(field.value);
  switch (field.kind) {
    case Kind::kFormatTag:
      return texts(text::kFormatTagIs) + TagText(static_cast<std::uint16_t>(field.value), texts);
    case Kind::kSubFormat:
      if (field.value < 0) return texts(text::kNoSubFormat);
      return texts(text::kSubFormatIs) + TagText(static_cast<std::uint16_t>(field.value), texts);
    case Kind::kBitsPerSample: {
      const std::string name = TagName(field.tag, texts);
      return (name.empty() ? TagText(field.tag, texts) : name) + texts(text::kBitsOf) + value +
             texts(text::kBits);
    }
    case Kind::kChannels:
      return texts(text::kChannelCountIs) + value;
    case Kind::kSampleRate:
      return texts(text::kSampleRateIs) + value + " Hz";
    case Kind::kStandardRate:
      return texts(text::kSampleRateIs) + value + " Hz" + texts(text::kStandardRateUpTo) +
             std::to_string(kMaxStandardRate) + texts(text::kStandardRateHz);
    case Kind::kNone:
      break;
  }
  return {};
}

std::string CutShortText(std::uint64_t missingBytes, const UserTexts& texts) {
  return texts(text::kCutShortBefore) + std::to_string(missingBytes) + texts(text::kCutShortAfter);
}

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
