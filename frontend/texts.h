// The front end's own user-interface texts, each in Japanese and in English
// (frontend/language.h), kept once here in UTF-8. The English texts keep to
// ASCII, so that every code page and every terminal shows them as they are.
#pragma once

#include "frontend/language.h"

namespace tobrino::text {

inline constexpr char kWindowTitle[] = "Tobrino";
inline constexpr Text kCreateFailed{"error2", "error2: the window could not be created."};
inline constexpr Text kAbortButton{"中止", "Stop"};
// The face of the controls' font, where the system has it.
inline constexpr char kFontFace[] = "ＭＳ Ｐゴシック";
// The program's icon resource.
inline constexpr char kIconName[] = "AU_ICO";

// Terminal front end.
inline constexpr Text kUsage{
    "使い方: tobrino WAVファイル...             WAVファイルを8000HzのAUファイルに変換する\n"
    "        tobrino [オプション] [--] WAVファイルかフォルダー...\n"
    "        tobrino                           設定を編集する (au.ini)\n"
    "\n"
    "  -y, --yes            既存のAUファイルを確認せずに置き換える\n"
    "  -n, --no-clobber     既存のAUファイルを置き換えない (そのファイルは飛ばす)\n"
    "  -q, --quiet          終了のメッセージと進み具合を出さない\n"
    "  -o, --output PATH    WAVファイルの横ではなく PATH に書く (WAVファイルが一つのとき)\n"
    "                       -o - は標準出力に書く。PATH が / で終わるか既存の\n"
    "                       フォルダーなら、いくつものAUファイルをそれぞれの名前で\n"
    "                       その中に書く\n"
    "  --standard           標準の μ-law (G.711) で書く: 3.4 kHz より上を取り除いてから\n"
    "                       符号化し、どのプレーヤーでも正しく聞こえる (au.ini の "
    "StandardMuLaw=1)\n"
    "  --specified          このソフトウェア独自の圧伸で書く (StandardMuLaw=0、初期設定)\n"
    "  -h, --help           この説明\n"
    "  -V, --version        バージョン情報\n"
    "  --                   オプションの終わり\n"
    "\n"
    "読めるWAVファイル: PCM 8/16/24/32 ビット、float 32/64 ビット、\n"
    "                   G.711 A-law 8 ビット・μ-law 8 ビット (拡張形式も)、\n"
    "                   RIFF・RF64・BW64、チャンネル数とサンプリング周波数は自由\n"
    "WAVファイルが - のときは標準入力から読み、標準出力に書く (-o がなければ)。\n"
    "フォルダーは、その中と下のフォルダーの *.wav (大文字小文字は問わない) を名前の\n"
    "順に変換する (フォルダーへのシンボリックリンクはたどらない)。\n"
    "AUファイルはWAVファイルの横に、.wav を .au に替えた名前で書く。\n"
    "オプションはファイルの後でもよい (POSIXLY_CORRECT があればファイルより前だけ)。\n"
    "終了コード: 0 すべて書いた (求めにより残したファイルのほかは)、\n"
    "            1 書かなかったファイルがある、2 使い方の誤り。\n"
    "設定: 実行ファイルの横の au.ini、なければ $XDG_CONFIG_HOME/tobrino/au.ini\n"
    "      (~/.config/tobrino/au.ini)。詳しくは man tobrino。\n",
    "Usage: tobrino WAVFILE...                convert WAV files to 8000 Hz AU files\n"
    "       tobrino [OPTION]... [--] WAVFILE-OR-FOLDER...\n"
    "       tobrino                           edit the settings (au.ini)\n"
    "\n"
    "  -y, --yes            replace existing AU files without asking\n"
    "  -n, --no-clobber     never replace an existing AU file (that file is skipped)\n"
    "  -q, --quiet          show neither the progress bar nor the closing message\n"
    "  -o, --output PATH    write the AU file to PATH, not beside the WAV file\n"
    "                       (one WAV file only); -o - writes to the standard output;\n"
    "                       a PATH that ends in / or names a folder takes any number\n"
    "                       of AU files, each under its own name\n"
    "  --standard           write standard mu-law (G.711): everything above 3.4 kHz\n"
    "                       is filtered out first, and every player decodes it\n"
    "                       correctly (StandardMuLaw=1 in au.ini)\n"
    "  --specified          write the program's own companding (StandardMuLaw=0,\n"
    "                       the default)\n"
    "  -h, --help           show this help\n"
    "  -V, --version        show the version\n"
    "  --                   end of the options\n"
    "\n"
    "WAV files read: PCM 8/16/24/32-bit, float 32/64-bit, G.711 A-law 8-bit and\n"
    "                mu-law 8-bit (extensible too), RIFF, RF64 and BW64, any\n"
    "                number of channels, any sample rate.\n"
    "A WAV file named - is read from the standard input, and its AU file goes to\n"
    "the standard output (unless -o says otherwise).\n"
    "A folder stands for the *.wav files in it and below it (in any letter case),\n"
    "in name order; links to folders are not followed.\n"
    "The AU file is written beside the WAV file, named with .wav replaced by .au.\n"
    "Options may follow the files too (with POSIXLY_CORRECT set, only precede them).\n"
    "Exit status: 0 all written (but those kept on request), 1 some file not\n"
    "             written, 2 wrong usage.\n"
    "Settings: au.ini beside the executable, else $XDG_CONFIG_HOME/tobrino/au.ini\n"
    "          (~/.config/tobrino/au.ini). See man tobrino for more.\n"};
// After a usage error's line, on a line of its own.
inline constexpr Text kTryHelp{"詳しくは 'tobrino --help' を実行してください。",
                               "Try 'tobrino --help'."};
inline constexpr Text kUnknownOption{"知らないオプションです: ", "unknown option: "};
// The start of more than one long option; the options it may mean follow.
inline constexpr Text kAmbiguousOption{"どのオプションか決まりません: ", "ambiguous option: "};
inline constexpr Text kOptionNeedsValue{"このオプションには値が要ります: ",
                                        "this option needs a value: "};
inline constexpr Text kOptionTakesNoValue{"このオプションは値を取りません: ",
                                          "this option takes no value: "};
inline constexpr Text kNoFiles{"WAVファイルがありません", "no WAV file given"};
inline constexpr Text kOutputNeedsOneFile{
    "-o にファイル名を渡すときは、WAVファイルも一つだけです (いくつものファイルは -o フォルダー/ "
    "に)",
    "-o with a file name takes a single WAV file (for several, give -o a folder: -o DIR/)"};
inline constexpr Text kStandardInputToFolder{
    "- (標準入力) のAUファイルはフォルダーには書けません: -o にはファイル名を渡してください",
    "- (the standard input) has no name to write into a folder: give -o a file name"};
inline constexpr Text kStandardInputAlone{
    "- (標準入力) はほかのWAVファイルと一緒には使えません",
    "- (the standard input) cannot be used together with other WAV files"};
inline constexpr Text kNotReplacedSuffix{"\nこのファイルはすでに存在するため、置き換えません",
                                         "\nThis file already exists, so it is not replaced."};
// Follow the number of files; English counts one file apart from several.
inline constexpr Text kUnansweredFile{
    " 個のファイルは、質問に答える端末がないため書きませんでした (-y で置き換え、-n "
    "で置き換えない)",
    " file was not written: there was no terminal to answer the question (-y replaces, -n "
    "keeps)"};
inline constexpr Text kUnansweredFiles{
    " 個のファイルは、質問に答える端末がないため書きませんでした (-y で置き換え、-n "
    "で置き換えない)",
    " files were not written: there was no terminal to answer the questions (-y replaces, -n "
    "keeps)"};
inline constexpr Text kSettingsFileIs{"設定ファイル: ", "settings file: "};
// -o - while the standard output is a terminal.
inline constexpr Text kNotToTerminal{
    "AUファイルは端末には書きません: 標準出力をファイルかプログラムにつないでください "
    "(tobrino -o - x.wav > x.au、tobrino -o - x.wav | プログラム)",
    "the AU file is not written to a terminal: redirect the standard output to a file or "
    "a program (tobrino -o - x.wav > x.au, or tobrino -o - x.wav | a player)"};
// After the AU file's name, when a question ends without writing it: the
// existing file kept (c), or no answer (the end of the input, Ctrl-D, an
// interrupt).
inline constexpr Text kKeptSuffix{"\nこのファイルはそのままです。AUファイルは書きませんでした",
                                  "\nThis file is kept as it is: the AU file was not written."};
inline constexpr Text kNotWrittenSuffix{"\nAUファイルは書きませんでした",
                                        "\nThe AU file was not written."};
// The abort question left without an answer.
inline constexpr Text kStoppedUnanswered{
    "答えがないため変換を中断しました。AUファイルは書きませんでした",
    "No answer: the conversion is stopped and the AU file is not written."};

}  // namespace tobrino::text
