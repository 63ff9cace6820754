// The settings editor's user-interface texts, each in Japanese and in English
// (frontend/language.h), kept once here in UTF-8. The English texts keep to
// ASCII.
#pragma once

#include "frontend/language.h"
#include "tobrino_version.h"

namespace tobrino::text {

// Settings window.
inline constexpr Text kWarnOverWriteBox{"上書き確認する", "Ask before replacing an AU file"};
inline constexpr Text kMessageBox{"終了時にメッセージを出す", "Show a message when done"};
inline constexpr Text kConvertToMonoBox{"モノラルに変換する", "Convert stereo to mono"};
inline constexpr Text kVersionButton{"バージョン情報", "About Tobrino"};
inline constexpr Text kOkButton{"OK", "OK"};
inline constexpr Text kCancelButton{"ｷｬﾝｾﾙ", "Cancel"};
inline constexpr Text kApplyButton{"更新", "Apply"};
// After the access message about au.ini.
inline constexpr Text kNothingSavedSuffix{"\n設定は保存されませんでした。",
                                          "\nThe settings were not saved."};

// About dialog. The Japanese caption is also the one of the dialog's
// template (resources/tobrino.rc).
inline constexpr Text kAboutCaption{"バージョン情報", "About Tobrino"};
inline constexpr char kTitleLine[] = TOBRINO_PRODUCT_NAME "  " TOBRINO_VERSION;
inline constexpr Text kDescription{"wav->au変換ソフトウェア", "WAV to AU converter"};
inline constexpr Text kAuthorNotice{TOBRINO_COPYRIGHT, TOBRINO_COPYRIGHT_ENGLISH};

}  // namespace tobrino::text
