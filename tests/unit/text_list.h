// Every user-interface text, for the encoding tests. Included by a translation
// unit compiled as UTF-8 and by one compiled to Shift-JIS.
#pragma once

#include <cstddef>

// The texts in both languages (frontend/language.h's Text).
#define TOBRINO_TEXTS(X)     \
  X(kAbortQuestion)          \
  X(kFinished)               \
  X(kFileNotWritten)         \
  X(kFilesNotWritten)        \
  X(kNotFoundSuffix)         \
  X(kCannotRead)             \
  X(kNotWave)                \
  X(kUnsupported)            \
  X(kOutOfMemory)            \
  X(kNameTooLongSuffix)      \
  X(kExistsSuffix)           \
  X(kAccessSuffix)           \
  X(kSameOutputSuffix)       \
  X(kNoWaveFilesSuffix)      \
  X(kFolderUnreadableSuffix) \
  X(kSaveAsTitle)            \
  X(kSaveAsFilter)           \
  X(kCreateFailed)           \
  X(kAbortButton)            \
  X(kUsage)                  \
  X(kUnknownOption)          \
  X(kAmbiguousOption)        \
  X(kOptionNeedsValue)       \
  X(kOptionTakesNoValue)     \
  X(kNoFiles)                \
  X(kOutputNeedsOneFile)     \
  X(kStandardInputToFolder)  \
  X(kStandardInputAlone)     \
  X(kNotReplacedSuffix)      \
  X(kUnansweredFile)         \
  X(kUnansweredFiles)        \
  X(kSettingsFileIs)         \
  X(kWarnOverWriteBox)       \
  X(kMessageBox)             \
  X(kConvertToMonoBox)       \
  X(kVersionButton)          \
  X(kOkButton)               \
  X(kCancelButton)           \
  X(kApplyButton)            \
  X(kAboutCaption)           \
  X(kDescription)            \
  X(kAuthorNotice)           \
  X(kOutputIsInputSuffix)    \
  X(kNameIsInputSuffix)      \
  X(kOtherLinksKeptSuffix)   \
  X(kFormatTagIs)            \
  X(kSubFormatIs)            \
  X(kNoSubFormat)            \
  X(kBitsOf)                 \
  X(kBits)                   \
  X(kChannelCountIs)         \
  X(kSampleRateIs)           \
  X(kStandardRateUpTo)       \
  X(kStandardRateHz)         \
  X(kMuLawName)              \
  X(kCutShortBefore)         \
  X(kCutShortAfter)          \
  X(kTryHelp)                \
  X(kNotToTerminal)          \
  X(kKeptSuffix)             \
  X(kNotWrittenSuffix)       \
  X(kStoppedUnanswered)      \
  X(kNothingSavedSuffix)

// The texts that are the same in every language: names, and the font's face.
#define TOBRINO_PLAIN_TEXTS(X) \
  X(kCaption) X(kAuExtension) X(kWindowTitle) X(kFontFace) X(kIconName) X(kTitleLine)

namespace tobrino::testing {

struct TextBytes {
  const char* name;
  const char* japanese;
  const char* english;
};

// The texts are inline variables: each translation unit that spells them
// differently must hold them in a namespace of its own.
#define TOBRINO_TEXT_ENTRY(name) \
  {#name, TEXTS_NAMESPACE::name.japanese, TEXTS_NAMESPACE::name.english},
#define TOBRINO_PLAIN_TEXT_ENTRY(name) {#name, TEXTS_NAMESPACE::name, TEXTS_NAMESPACE::name},

// The texts as this translation unit's compiler spelled them, those of both
// languages first.
extern const TextBytes kUtf8Texts[];
extern const TextBytes kShiftJisTexts[];
extern const std::size_t kTextCount;
extern const std::size_t kTwoLanguageCount;

}  // namespace tobrino::testing
