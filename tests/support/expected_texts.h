// What the user must see of Tobrino, byte for byte: the texts of its message
// boxes, windows and dialogs, written out here once more on purpose, apart
// from the program's own texts, so that a test holds the program to these and
// not to itself. In Japanese, then in English (tobrino::expected::english).
// Kept in UTF-8; a file compiled with -fexec-charset=CP932, as the driver of
// the tests under Wine is, holds them as Shift-JIS bytes: the bytes that the
// ANSI functions give back on a Japanese system. A few of those bytes, from
// the code page's own table, are in kShiftJisSpellings below: a test compiled
// to Shift-JIS checks them first, to know that its compiler did so. The
// English texts are ASCII, the same bytes in every code page.
#pragma once

namespace tobrino::expected {

// ---------------------------------------------------------------------------
// The message boxes of a conversion (caption kCaption). A text that starts
// with a line break follows a path.

inline constexpr char kCaption[] = "Tobrino";
inline constexpr char kAbortQuestion[] = "変換を中断しますか？";
inline constexpr char kFinished[] = "変換が終了しました。";
// After kFinished, where files of several were not written.
inline constexpr char kOneOfTwoNotWritten[] =
    "\n2 個のうち 1 個のファイルは書き込まれませんでした。";
inline constexpr char kOneOfThreeNotWritten[] =
    "\n3 個のうち 1 個のファイルは書き込まれませんでした。";
inline constexpr char kTwoOfFourNotWritten[] =
    "\n4 個のうち 2 個のファイルは書き込まれませんでした。";
inline constexpr char kFourOfFiveNotWritten[] =
    "\n5 個のうち 4 個のファイルは書き込まれませんでした。";
inline constexpr char kOneOfSevenNotWritten[] =
    "\n7 個のうち 1 個のファイルは書き込まれませんでした。";
// Around the bytes missing from a file that ends before its data does.
inline constexpr char kCutShortBefore[] = "ファイルがデータの終わりより ";
inline constexpr char kCutShortAfter[] = " バイト手前で切れています。あるところまでを変換しました";
inline constexpr char kNotFoundSuffix[] = "\nこのファイルが見つかりません";
inline constexpr char kCannotRead[] = "ファイルを読み込めません。";
inline constexpr char kNotWave[] = "ファイルがウェーブファイルでないか、壊れています。";
inline constexpr char kUnsupported[] = "サポートされていない形式です";
inline constexpr char kOutOfMemory[] = "メモリが不足しています。";
inline constexpr char kNameTooLongSuffix[] = "\nファイル名が長すぎます。";
inline constexpr char kExistsSuffix[] = "\nこのファイルはすでに存在します\n上書きしますか？";
inline constexpr char kAccessSuffix[] = "\nこのファイルにアクセスできません。";
// An AU file that would take the place of one of the run's WAV files: refused
// for the name beside it, and for a name chosen instead.
inline constexpr char kOutputIsInputSuffix[] =
    "\nAUファイルの書き込み先が変換元のWAVファイルそのものなので、書き込みません。";
inline constexpr char kNameIsInputSuffix[] =
    "\nこのファイルは変換元のWAVファイルなので、上書きしません。";
// Said (on the terminal) of a file of several hard links, once replaced.
inline constexpr char kOtherLinksKeptSuffix[] =
    "\nこのファイルの他のハードリンクは、元の内容のままです";
// Beyond a single file: the folders and names of a batch, after the path.
inline constexpr char kSameOutputSuffix[] =
    "\n前のファイルと同じ名前のAUファイルになるため、変換しません。";
inline constexpr char kNoWaveFilesSuffix[] = "\nこのフォルダーにはWAVファイルがありません。";
inline constexpr char kFolderUnreadableSuffix[] = "\nこのフォルダーを読み込めません。";
inline constexpr char kCreateFailed[] = "error2";

// The Save As dialog: its title, and its filter pairs (the literal's own NUL
// ends the list).
inline constexpr char kSaveAsTitle[] = "名前を付けて保存";
inline constexpr char kSaveAsFilter[] = "au format(*.au)\0*.au\0";

// ---------------------------------------------------------------------------
// The windows

// The title of the progress window and of the settings window.
inline constexpr char kWindowTitle[] = "Tobrino";
// The face of the font that every control is given.
inline constexpr char kFontFace[] = "ＭＳ Ｐゴシック";
// The progress window's button.
inline constexpr char kAbortButton[] = "中止";

// The settings window's controls.
inline constexpr char kWarnOverWriteBox[] = "上書き確認する";
inline constexpr char kMessageBox[] = "終了時にメッセージを出す";
inline constexpr char kConvertToMonoBox[] = "モノラルに変換する";
inline constexpr char kVersionButton[] = "バージョン情報";
inline constexpr char kOkButton[] = "OK";
inline constexpr char kCancelButton[] = "ｷｬﾝｾﾙ";  // half-width katakana, one byte each
inline constexpr char kApplyButton[] = "更新";
// After the access message about au.ini.
inline constexpr char kNothingSavedSuffix[] = "\n設定は保存されませんでした。";

// The About box: its caption and its lines; the icon control's text names
// the icon resource.
inline constexpr char kAboutCaption[] = "バージョン情報";
inline constexpr char kTitleLine[] = "Tobrino  1.07";
inline constexpr char kDescription[] = "wav->au変換ソフトウェア";
inline constexpr char kAuthorNotice[] = "(C) 2026 Tobrino 開発チーム";
inline constexpr char kIconName[] = "AU_ICO";

// ---------------------------------------------------------------------------
// The terminal command's own texts that the tests look for.

inline constexpr char kUsageStart[] = "使い方: tobrino WAVファイル";
inline constexpr char kUnknownOption[] = "知らないオプションです: ";
inline constexpr char kTryHelp[] = "詳しくは 'tobrino --help' を実行してください。";
inline constexpr char kSettingsFileIs[] = "設定ファイル: ";

// ---------------------------------------------------------------------------

// Texts above as the Shift-JIS table spells them: among them the one-byte
// katakana, and the ソ whose second byte (0x5C) is a backslash's.
struct ShiftJisSpelling {
  const char* name;
  const char* text;   // the text above, as this file's compiler spelled it
  const char* bytes;  // its Shift-JIS bytes
};

inline constexpr ShiftJisSpelling kShiftJisSpellings[] = {
    {"kAbortButton", kAbortButton, "\x92\x86\x8E\x7E"},
    {"kAbortQuestion", kAbortQuestion,
     "\x95\xCF\x8A\xB7\x82\xF0\x92\x86\x92\x66\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48"},
    {"kFinished", kFinished,
     "\x95\xCF\x8A\xB7\x82\xAA\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42"},
    {"kNotFoundSuffix", kNotFoundSuffix,
     "\n\x82\xB1\x82\xCC\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8"
     "\x82\xDC\x82\xB9\x82\xF1"},
    {"kSaveAsTitle", kSaveAsTitle,
     "\x96\xBC\x91\x4F\x82\xF0\x95\x74\x82\xAF\x82\xC4\x95\xDB\x91\xB6"},
    {"kFontFace", kFontFace, "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E"},
    {"kCancelButton", kCancelButton, "\xB7\xAC\xDD\xBE\xD9"},
    {"kDescription", kDescription,
     "wav->au\x95\xCF\x8A\xB7\x83\x5C\x83\x74\x83\x67\x83\x45\x83\x46\x83\x41"},
};

// ---------------------------------------------------------------------------
// The same in English, where the user's language is not Japanese: its names
// are those of the Japanese texts above.
namespace english {

inline constexpr char kCaption[] = "Tobrino";
inline constexpr char kAbortQuestion[] = "Stop the conversion?";
inline constexpr char kFinished[] = "The conversion has finished.";
inline constexpr char kOneOfTwoNotWritten[] = "\n1 of 2 files was not written.";
inline constexpr char kFourOfFiveNotWritten[] = "\n4 of 5 files were not written.";
inline constexpr char kCutShortBefore[] = "the file ends ";
inline constexpr char kCutShortAfter[] = " bytes before its data does: converted what is there";
inline constexpr char kNotFoundSuffix[] = "\nThis file cannot be found.";
inline constexpr char kCannotRead[] = "The file cannot be read.";
inline constexpr char kNotWave[] = "The file is not a WAVE file, or it is damaged.";
inline constexpr char kUnsupported[] = "The file's format is not supported.";
inline constexpr char kOutOfMemory[] = "There is not enough memory.";
inline constexpr char kNameTooLongSuffix[] = "\nThe file name is too long.";
inline constexpr char kExistsSuffix[] = "\nThis file already exists.\nDo you want to replace it?";
inline constexpr char kAccessSuffix[] = "\nThis file cannot be accessed.";
inline constexpr char kOutputIsInputSuffix[] =
    "\nThe AU file would be written over a WAV file being converted: nothing is written.";
inline constexpr char kNameIsInputSuffix[] =
    "\nThis is a WAV file being converted: it is not replaced.";
inline constexpr char kOtherLinksKeptSuffix[] =
    "\nThe other hard links to this file keep its old contents.";
inline constexpr char kCreateFailed[] = "error2: the window could not be created.";
inline constexpr char kSaveAsTitle[] = "Save As";
inline constexpr char kSaveAsFilter[] = "AU files (*.au)\0*.au\0";

inline constexpr char kWindowTitle[] = "Tobrino";
inline constexpr char kAbortButton[] = "Stop";

inline constexpr char kWarnOverWriteBox[] = "Ask before replacing an AU file";
inline constexpr char kMessageBox[] = "Show a message when done";
inline constexpr char kConvertToMonoBox[] = "Convert stereo to mono";
inline constexpr char kVersionButton[] = "About Tobrino";
inline constexpr char kOkButton[] = "OK";
inline constexpr char kCancelButton[] = "Cancel";
inline constexpr char kApplyButton[] = "Apply";
inline constexpr char kNothingSavedSuffix[] = "\nThe settings were not saved.";

inline constexpr char kAboutCaption[] = "About Tobrino";
inline constexpr char kTitleLine[] = "Tobrino  1.07";
inline constexpr char kDescription[] = "WAV to AU converter";
inline constexpr char kAuthorNotice[] = "(C) 2026 The Tobrino developers";
inline constexpr char kIconName[] = "AU_ICO";

inline constexpr char kUsageStart[] = "Usage: tobrino WAVFILE";
inline constexpr char kUnknownOption[] = "unknown option: ";
inline constexpr char kTryHelp[] = "Try 'tobrino --help'.";
inline constexpr char kSettingsFileIs[] = "settings file: ";
inline constexpr char kNotReplacedSuffix[] = "\nThis file already exists, so it is not replaced.";

}  // namespace english

}  // namespace tobrino::expected
