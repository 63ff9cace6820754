// The converter's texts and message box styles as tobrino.exe shows them,
// byte for byte: every file that includes this is compiled to Shift-JIS.
#pragma once

#include <windows.h>

namespace wine_e2e {

inline constexpr char kNotFound[] = "\nこのファイルが見つかりません";
inline constexpr char kCannotRead[] = "ファイルを読み込めません。";
inline constexpr char kNotWave[] = "ファイルがウェーブファイルでないか、壊れています。";
inline constexpr char kUnsupported[] = "サポートされていない形式です";
inline constexpr char kExists[] = "\nこのファイルはすでに存在します\n上書きしますか？";
inline constexpr char kAccess[] = "\nこのファイルにアクセスできません。";
inline constexpr char kAbortQuestion[] = "変換を中断しますか？";
inline constexpr char kFinished[] = "変換が終了しました。";
inline constexpr char kSaveAsTitle[] = "名前を付けて保存";
inline constexpr char kAbortText[] = "中止";

// Message box styles as the program passes them.
inline constexpr UINT kFinishStyle = MB_OK;                                   // 0
inline constexpr UINT kQuestionStyle = MB_YESNO;                              // 4
inline constexpr UINT kFailureStyle = MB_OK | MB_ICONEXCLAMATION;             // 0x30
inline constexpr UINT kOverwriteStyle = MB_YESNOCANCEL | MB_ICONEXCLAMATION;  // 0x33

}  // namespace wine_e2e
