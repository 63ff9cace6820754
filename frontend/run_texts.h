// The texts of the run's messages and questions, each in Japanese and in
// English (frontend/language.h), kept once here in UTF-8. A text that starts
// with a line break follows a path. The English texts keep to ASCII, so that
// every code page and every terminal shows them as they are.
#pragma once

#include "frontend/language.h"

namespace tobrino::text {

inline constexpr char kCaption[] = "Tobrino";
inline constexpr Text kAbortQuestion{"変換を中断しますか？", "Stop the conversion?"};
inline constexpr Text kFinished{"変換が終了しました。", "The conversion has finished."};
// After kFinished, where files of several were not written: {failed} of
// {count}. English tells one file apart from several.
inline constexpr Text kFileNotWritten{
    "\n{count} 個のうち {failed} 個のファイルは書き込まれませんでした。",
    "\n{failed} of {count} files was not written."};
inline constexpr Text kFilesNotWritten{
    "\n{count} 個のうち {failed} 個のファイルは書き込まれませんでした。",
    "\n{failed} of {count} files were not written."};
inline constexpr Text kNotFoundSuffix{"\nこのファイルが見つかりません",
                                      "\nThis file cannot be found."};
inline constexpr Text kCannotRead{"ファイルを読み込めません。", "The file cannot be read."};
inline constexpr Text kNotWave{"ファイルがウェーブファイルでないか、壊れています。",
                               "The file is not a WAVE file, or it is damaged."};
inline constexpr Text kUnsupported{"サポートされていない形式です",
                                   "The file's format is not supported."};
inline constexpr Text kOutOfMemory{"メモリが不足しています。", "There is not enough memory."};
inline constexpr Text kNameTooLongSuffix{"\nファイル名が長すぎます。",
                                         "\nThe file name is too long."};
inline constexpr Text kExistsSuffix{"\nこのファイルはすでに存在します\n上書きしますか？",
                                    "\nThis file already exists.\nDo you want to replace it?"};
inline constexpr Text kAccessSuffix{"\nこのファイルにアクセスできません。",
                                    "\nThis file cannot be accessed."};
inline constexpr Text kSaveAsTitle{"名前を付けて保存", "Save As"};
inline constexpr Text kOutputIsInputSuffix{
    "\nAUファイルの書き込み先が変換元のWAVファイルそのものなので、書き込みません。",
    "\nThe AU file would be written over a WAV file being converted: nothing is written."};
inline constexpr Text kNameIsInputSuffix{
    "\nこのファイルは変換元のWAVファイルなので、上書きしません。",
    "\nThis is a WAV file being converted: it is not replaced."};
inline constexpr Text kOtherLinksKeptSuffix{
    "\nこのファイルの他のハードリンクは、元の内容のままです",
    "\nThe other hard links to this file keep its old contents."};
// A batch's folders and names, after the path.
inline constexpr Text kSameOutputSuffix{
    "\n前のファイルと同じ名前のAUファイルになるため、変換しません。",
    "\nNot converted: an earlier file in this run writes an AU file of the same name."};
inline constexpr Text kNoWaveFilesSuffix{"\nこのフォルダーにはWAVファイルがありません。",
                                         "\nThis folder contains no WAV files."};
inline constexpr Text kFolderUnreadableSuffix{"\nこのフォルダーを読み込めません。",
                                              "\nThis folder cannot be read."};
// What of a format stands in the way, after kUnsupported and ": ": a format
// tag or sub-format as 0x and four hexadecimal digits (its name after it,
// where it has one), the bits of a format after its name, a count, a rate.
inline constexpr Text kFormatTagIs{"形式タグ ", "format tag "};
inline constexpr Text kSubFormatIs{"拡張形式のサブフォーマット ",
                                   "extensible format of sub-format "};
inline constexpr Text kNoSubFormat{"サブフォーマットの分からない拡張形式",
                                   "extensible format without a known sub-format"};
inline constexpr Text kBitsOf{" ", " with "};
inline constexpr Text kBits{" ビット", " bits per sample"};
inline constexpr Text kChannelCountIs{"チャンネル数 ", "channel count "};
inline constexpr Text kSampleRateIs{"サンプリング周波数 ", "sample rate "};
// Around the highest rate that the standard output takes.
inline constexpr Text kStandardRateUpTo{" (標準の μ-law は ", " (standard mu-law takes up to "};
inline constexpr Text kStandardRateHz{" Hz まで)", " Hz)"};
inline constexpr Text kMuLawName{"μ-law", "mu-law"};
// Around the number of bytes missing from a WAV file that ends before its
// data does.
inline constexpr Text kCutShortBefore{"ファイルがデータの終わりより ", "the file ends "};
inline constexpr Text kCutShortAfter{" バイト手前で切れています。あるところまでを変換しました",
                                     " bytes before its data does: converted what is there"};
// Filter pairs of the Save As dialog; the literal's own NUL ends the list.
inline constexpr Text kSaveAsFilter{"au format(*.au)\0*.au\0", "AU files (*.au)\0*.au\0"};
inline constexpr char kAuExtension[] = "au";

}  // namespace tobrino::text
