// The shell's and the settings editor's user-interface texts, kept once here
// in UTF-8. The Windows build compiles them to Shift-JIS (-fexec-charset=CP932).
#pragma once

#include "tobrino_version.h"

namespace tobrino::text {

inline constexpr char kWindowTitle[] = "Tobrino";
inline constexpr char kCreateFailed[] = "error2";
inline constexpr char kAbortButton[] = "中止";
inline constexpr char kFontFace[] = "ＭＳ Ｐゴシック";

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
inline constexpr char kIconName[] = "AU_ICO";

// Terminal front end.
inline constexpr char kUsage[] =
    "使い方: tobrino WAVファイル   WAVファイルを8000HzのAUファイルに変換する\n"
    "        tobrino              設定を編集する (au.ini)\n"
    "        tobrino --version    バージョン情報\n";

}  // namespace tobrino::text
