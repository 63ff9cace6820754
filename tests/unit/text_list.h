// Every user-interface text, for the encoding test. Included by a translation
// unit compiled as UTF-8 and by one compiled to Shift-JIS.
#pragma once

#include <cstddef>

#define TOBRINO_TEXTS(X)                                                                          \
  X(kCaption)                                                                                     \
  X(kAbortQuestion)                                                                               \
  X(kFinished)                                                                                    \
  X(kNotFoundSuffix) X(kCannotRead) X(kNotWave) X(kUnsupported) X(kOutOfMemory)                   \
      X(kNameTooLongSuffix) X(kExistsSuffix) X(kAccessSuffix) X(kSameOutputSuffix)                \
          X(kNoWaveFilesSuffix) X(kFolderUnreadableSuffix) X(kSaveAsTitle) X(kSaveAsFilter)       \
              X(kAuExtension) X(kWindowTitle) X(kCreateFailed) X(kAbortButton) X(kFontFace)       \
                  X(kWarnOverWriteBox) X(kMessageBox) X(kConvertToMonoBox) X(kVersionButton)      \
                      X(kOkButton) X(kCancelButton) X(kApplyButton) X(kTitleLine) X(kDescription) \
                          X(kAuthorNotice) X(kIconName)

namespace tobrino::testing {

struct TextBytes {
  const char* name;
  const char* bytes;
  std::size_t size;  // without the literal's own terminator
};

// The texts are inline variables: each translation unit that spells them
// differently must hold them in a namespace of its own.
#define TOBRINO_TEXT_ENTRY(name) {#name, TEXTS_NAMESPACE::name, sizeof(TEXTS_NAMESPACE::name) - 1},

// The texts as this translation unit's compiler spelled them.
extern const TextBytes kUtf8Texts[];
extern const TextBytes kShiftJisTexts[];
extern const std::size_t kTextCount;

}  // namespace tobrino::testing
