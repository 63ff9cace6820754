// The settings editor's user-interface texts, kept once here in UTF-8. The
// Windows build compiles them to Shift-JIS (-fexec-charset=CP932).
#pragma once

#include "tobrino_version.h"

namespace tobrino::text {

// Settings window.
inline constexpr char kWarnOverWriteBox[] = "上書き確認する";
inline constexpr char kMessageBox[] = "終了時にメッセージを出す";
inline constexpr char kConvertToMonoBox[] = "モノラルに変換する";
inline constexpr char kVersionButton[] = "バージョン情報";
inline constexpr char kOkButton[] = "OK";
inline constexpr char kCancelButton[] = "ｷｬﾝｾﾙ";
inline constexpr char kApplyButton[] = "更新";

// About dialog.
inline constexpr char kTitleLine[] = TOBRINO_PRODUCT_NAME "  " TOBRINO_VERSION;
inline constexpr char kDescription[] = "wav->au変換ソフトウェア";
inline constexpr char kAuthorNotice[] = TOBRINO_COPYRIGHT;

}  // namespace tobrino::text
