// The shell's user-interface texts, kept once here in UTF-8. The Windows build
// compiles them to Shift-JIS (-fexec-charset=CP932).
#pragma once

namespace tobrino::text {

inline constexpr char kWindowTitle[] = "Tobrino";
inline constexpr char kCreateFailed[] = "error2";
inline constexpr char kAbortButton[] = "中止";
inline constexpr char kFontFace[] = "ＭＳ Ｐゴシック";
// The program's icon resource.
inline constexpr char kIconName[] = "AU_ICO";

// Terminal front end.
inline constexpr char kUsage[] =
    "使い方: tobrino WAVファイル   WAVファイルを8000HzのAUファイルに変換する\n"
    "        tobrino              設定を編集する (au.ini)\n"
    "        tobrino --version    バージョン情報\n";

}  // namespace tobrino::text
