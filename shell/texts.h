// The shell's user-interface texts, kept once here in UTF-8. The Windows build
// compiles them to Shift-JIS (-fexec-charset=CP932).
#pragma once

namespace tobrino::text {

// Holds the messages and labels that the program's front ends show, as constant byte strings that
// can go straight to calls such as CreateFontA. Some are complete messages. Others are halves,
// whose colon, space or line feed at one end joins them to a value put beside them, so changing
// that punctuation changes the joined message.
inline constexpr char kWindowTitle[] = "Tobrino";
inline constexpr char kCreateFailed[] = "error2";
inline constexpr char kAbortButton[] = "中止";
// CreateUiFont asks Windows for the font by this name, so the full-width letters must stay exactly
// as they are; another spelling makes the font mapper pick a substitute.
inline constexpr char kFontFace[] = "ＭＳ Ｐゴシック";
// The program's icon resource.
inline constexpr char kIconName[] = "AU_ICO";

// Terminal front end.
inline constexpr char kUsage[] =
    "使い方: tobrino WAVファイル...             WAVファイルを8000HzのAUファイルに変換する\n"
    "        tobrino [オプション] [--] WAVファイル...\n"
    "        tobrino                           設定を編集する (au.ini)\n"
    "\n"
    "  -y, --yes            既存のAUファイルを確認せずに置き換える\n"
    "  -n, --no-clobber     既存のAUファイルを置き換えない (そのファイルは飛ばす)\n"
    "  -q, --quiet          終了のメッセージと進み具合を出さない\n"
    "  -o, --output PATH    WAVファイルの横ではなく PATH に書く (WAVファイルが一つのとき)\n"
    "                       -o - は標準出力に書く\n"
    "  --standard           標準の μ-law (G.711) で書く: 3.4 kHz より上を取り除いてから\n"
    "                       符号化し、どのプレーヤーでも正しく聞こえる (au.ini の "
    "StandardMuLaw=1)\n"
    "  --specified          このソフトウェア独自の圧伸で書く (StandardMuLaw=0、初期設定)\n"
    "  -h, --help           この説明\n"
    "  -V, --version        バージョン情報\n"
    "  --                   オプションの終わり\n"
    "\n"
    "読めるWAVファイル: PCM 8/16/24/32 ビット、float 32/64 ビット (拡張形式も)、\n"
    "                   RIFF・RF64・BW64、チャンネル数とサンプリング周波数は自由\n"
    "WAVファイルが - のときは標準入力から読み、標準出力に書く (-o がなければ)。\n"
    "AUファイルはWAVファイルの横に、.wav を .au に替えた名前で書く。\n"
    "終了コード: 0 すべて書いた、1 書かなかったファイルがある、2 使い方の誤り。\n"
    "設定: 実行ファイルの横の au.ini、なければ $XDG_CONFIG_HOME/tobrino/au.ini\n"
    "      (~/.config/tobrino/au.ini)。詳しくは man tobrino。\n";
inline constexpr char kUnknownOption[] = "知らないオプションです: ";
inline constexpr char kOptionNeedsValue[] = "このオプションには値が要ります: ";
inline constexpr char kOptionTakesNoValue[] = "このオプションは値を取りません: ";
inline constexpr char kNoFiles[] = "WAVファイルがありません";
// One file name can hold the AU file of one WAV file; the folder form, with its closing slash, is
// for several.
inline constexpr char kOutputNeedsOneFile[] =
    "-o にファイル名を渡すときは、WAVファイルも一つだけです (いくつものファイルは -o フォルダ/ に)";
inline constexpr char kStandardInputToFolder[] =
    "- (標準入力) のAUファイルはフォルダには書けません: -o にはファイル名を渡してください";
inline constexpr char kStandardInputAlone[] =
    "- (標準入力) はほかのWAVファイルと一緒には使えません";
// The line feed puts this sentence on a line below the text it is joined to.
inline constexpr char kNotReplacedSuffix[] = "\nこのファイルはすでに存在するため、置き換えません";
// Needs a number directly before it: 3 gives "3 個のファイルは…".
inline constexpr char kUnansweredFiles[] =
    " 個のファイルは、質問に答える端末がないため書きませんでした (-y で置き換え、-n "
    "で置き換えない)";
inline constexpr char kSettingsFileIs[] = "設定ファイル: ";

}  // namespace tobrino::text
