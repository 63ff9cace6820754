// The texts of the run's messages and questions, kept once here in UTF-8.
// The Windows build compiles them to Shift-JIS (-fexec-charset=CP932).
#pragma once

namespace tobrino::text {

inline constexpr char kCaption[] = "Tobrino";
inline constexpr char kAbortQuestion[] = "変換を中断しますか？";
inline constexpr char kFinished[] = "変換が終了しました。";
inline constexpr char kNotFoundSuffix[] = "\nこのファイルが見つかりません";
inline constexpr char kCannotRead[] = "ファイルを読み込めません。";
inline constexpr char kNotWave[] = "ファイルがウェーブファイルでないか、壊れています。";
inline constexpr char kUnsupported[] = "サポートされていない形式です";
inline constexpr char kOutOfMemory[] = "メモリが不足しています。";
inline constexpr char kNameTooLongSuffix[] = "\nファイル名が長すぎます。";
inline constexpr char kExistsSuffix[] = "\nこのファイルはすでに存在します\n上書きしますか？";
inline constexpr char kAccessSuffix[] = "\nこのファイルにアクセスできません。";
inline constexpr char kOutputIsInputSuffix[] =
    "\nAUファイルの書き込み先が変換元のWAVファイルそのものなので、書き込みません。";
inline constexpr char kNameIsInputSuffix[] =
    "\nこのファイルは変換元のWAVファイルなので、上書きしません。";
inline constexpr char kOtherLinksKeptSuffix[] =
    "\nこのファイルの他のハードリンクは、元の内容のままです";
inline constexpr char kSaveAsTitle[] = "名前を付けて保存";
// Filter pairs of the Save As dialog; the literal's own NUL ends the list.
inline constexpr char kSaveAsFilter[] = "au format(*.au)\0*.au\0";
inline constexpr char kAuExtension[] = "au";

}  // namespace tobrino::text
