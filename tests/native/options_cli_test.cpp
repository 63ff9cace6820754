// The terminal command's options, its standard streams as files, and where it
// finds au.ini, run for real.
#include <algorithm>

#include "tests/native/cli_fixture.h"
#include "tests/support/plain_reference.h"
#include "tobrino_commit.h"

namespace tobrino::testing {
namespace {

const std::string kWav = Wav16(2, 44100, 4410);
const std::string kUsageStart = "使い方: tobrino WAVファイル";
const std::string kTryHelp = "詳しくは 'tobrino --help' を実行してください。";
const std::string kNotReplaced = "\nこのファイルはすでに存在するため、置き換えません\n";

// Expected AU data comes from the command itself, through fresh_. These tests therefore show that
// options and streams lead to the same bytes as a plain run, not that the conversion itself is
// right.
class Options : public Cli {
 protected:
  void SetUp() override {
    Cli::SetUp();
    WriteFile(work() / "a.wav", kWav);
    WriteFile(work() / "fresh.wav", kWav);
    // A fatal check: without it a failed conversion would leave fresh_ worthless, and the tests
    // would go on to compare against it.
    ASSERT_EQ(Run({"fresh.wav"}).exitCode, 0);
    fresh_ = ReadFile(work() / "fresh.au");
    // Input and output both go, leaving a.wav alone in the work folder. The tests that compare
    // Listing() with just "a.wav" depend on this.
    fs::remove(work() / "fresh.wav");
    fs::remove(work() / "fresh.au");
  }
  // Keeps standard output apart from standard error, for tests that must know which of the two a
  // text went to. Without an input argument the command reads an empty standard input.
  Piped Pipe(std::initializer_list<std::string> args, const std::string& input = "") {
    return RunPiped(work().string(), Command(args), input);
  }
  // Runs a shell command line in the work folder, "$T" standing for the binary.
  std::string Shell(const std::string& line) {
    // The braces make 2>&1 hold for the whole line, so messages of every program in it land in the
    // result. The exit code is not returned; a line that needs it has to echo it.
    return Output("cd '" + work().string() + "' && T='" + binary() + "' && { " + line + "; } 2>&1");
  }

  std::string fresh_;  // what converting a.wav writes
};

TEST_F(Options, HelpListsEveryOptionAndVersionTheVersion) {
  for (const char* help : {"-h", "--help"}) {
    const Piped p = Pipe({help});
    EXPECT_EQ(p.exitCode, 0) << help;
    EXPECT_EQ(p.err, "") << help;
    EXPECT_EQ(p.out.rfind(kUsageStart, 0), 0u) << help;
    for (const char* listed : {"-y, --yes", "-n, --no-clobber", "-q, --quiet", "-o, --output PATH",
                               "-o -", "-h, --help", "-V, --version", "--  ", "標準入力",
                               "終了コード", "$XDG_CONFIG_HOME/tobrino/au.ini", "man tobrino"}) {
      EXPECT_NE(p.out.find(listed), std::string::npos) << help << ": " << listed;
    }
  }
  for (const char* version : {"-V", "--version"}) {
    const Piped p = Pipe({version});
    EXPECT_EQ(p.exitCode, 0);
    const std::string commit = TOBRINO_COMMIT;
    EXPECT_EQ(p.out, commit.empty() ? "Tobrino  1.07\n" : "Tobrino  1.07\ncommit " + commit + "\n")
        << version;
  }
}

TEST_F(Options, UnknownOptionsAreUsageErrors) {
  const struct {
    std::vector<std::string> args;
    std::string told;
  } cases[] = {
      {{"-x", "a.wav"}, "知らないオプションです: -x"},
      {{"--bogus", "a.wav"}, "知らないオプションです: --bogus"},
      {{"--s", "a.wav"}, "どのオプションか決まりません: --s (--standard, --specified)"},
      {{"-o"}, "このオプションには値が要ります: -o"},
      {{"-q"}, "WAVファイルがありません"},
      {{"-o", "x.au", "a.wav", "a.wav"},
       "-o にファイル名を渡すときは、WAVファイルも一つだけです (いくつものファイルは -o "
       "フォルダー/ "
       "に)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> command = {binary()};
    command.insert(command.end(), c.args.begin(), c.args.end());
    const Piped p = RunPiped(work().string(), command, "");
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(p.exitCode, 2) << what;
    EXPECT_EQ(p.out, "") << what;
    // One line for what is wrong, one for where to read more.
    EXPECT_EQ(p.err, "Tobrino: " + c.told + "\n" + kTryHelp + "\n") << what;
    EXPECT_EQ(Listing(), std::vector<std::string>{"a.wav"}) << what;
  }
}

TEST_F(Options, YesReplacesWithoutAskingAndNoClobberNeverReplaces) {
  Settings(1, 0, 1);
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string err;
    bool replaced;
  } cases[] = {
      {{"-y", "a.wav"}, 0, "", true},
      {{"--yes", "a.wav"}, 0, "", true},
      // Keeping the file is what the user asked for: no failure.
      {{"-n", "a.wav"}, 0, "Tobrino: a.au" + kNotReplaced, false},
      {{"--no-clobber", "a.wav"}, 0, "Tobrino: a.au" + kNotReplaced, false},
      {{"-n", "-y", "a.wav"}, 0, "", true},  // the later one counts
      {{"-yn", "a.wav"}, 0, "Tobrino: a.au" + kNotReplaced, false},
      // A long option's start stands for it.
      {{"a.wav", "--ye"}, 0, "", true},
      {{"--no", "a.wav"}, 0, "Tobrino: a.au" + kNotReplaced, false},
  };
  for (const auto& c : cases) {
    WriteFile(work() / "a.au", "the user's file");
    std::vector<std::string> command = {binary()};
    command.insert(command.end(), c.args.begin(), c.args.end());
    const Finished f = RunDetached(work().string(), command);
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(f.exitCode, c.exitCode) << what;
    EXPECT_EQ(f.err, c.err) << what;
    EXPECT_TRUE(ReadFile(work() / "a.au") == (c.replaced ? fresh_ : "the user's file")) << what;
  }
  // With WarnOverWrite off, -n still keeps the file, and writes the new ones.
  Settings(0, 0, 1);
  WriteFile(work() / "a.au", "the user's file");
  WriteFile(work() / "b.wav", kWav);
  const Finished f = Run({"-n", "a.wav", "b.wav"});
  EXPECT_EQ(f.exitCode, 0);
  EXPECT_EQ(f.err, "Tobrino: a.wav: a.au" + kNotReplaced);
  EXPECT_EQ(ReadFile(work() / "a.au"), "the user's file");
  EXPECT_TRUE(ReadFile(work() / "b.au") == fresh_);
}

TEST_F(Options, QuietShowsNeitherTheEndNorTheBar) {
  // The finish message is switched on, so the silence below is owed to -q and not to the settings.
  Settings(0, 1, 1);
  const Finished f = Run({"-q", "a.wav"});
  EXPECT_EQ(f.exitCode, 0);
  EXPECT_EQ(f.err, "");
  EXPECT_TRUE(ReadFile(work() / "a.au") == fresh_);

  // On a terminal: without -q the bar and the message are there, with it neither.
  for (const bool quiet : {false, true}) {
    // Nothing would be asked anyway, but with the old file gone the last check in the loop proves
    // that this round wrote one.
    fs::remove(work() / "a.au");
    TerminalSession t(work().string(), quiet ? Command({"--quiet", "a.wav"}) : Command({"a.wav"}));
    EXPECT_EQ(t.Exit(), 0);
    // Compares two truth values, so one line demands the bar when quiet is false and forbids it
    // when quiet is true.
    EXPECT_EQ(t.shown().find("] 100%") != std::string::npos, !quiet) << t.shown();
    EXPECT_EQ(t.shown().find("変換が終了しました。") != std::string::npos, !quiet) << t.shown();
    EXPECT_TRUE(ReadFile(work() / "a.au") == fresh_);
  }
  // Failures are still told.
  const Finished missing = Run({"-q", "missing.wav"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "Tobrino: missing.wav\nこのファイルが見つかりません\n");
}

TEST_F(Options, StandardAndSpecifiedChooseTheCodingForOneRun) {
  const Piped help = Pipe({"--help"});
  for (const char* listed : {"--standard", "--specified", "StandardMuLaw=1"}) {
    EXPECT_NE(help.out.find(listed), std::string::npos) << listed;
  }
  auto converted = [&](std::initializer_list<std::string> args) {
    fs::remove(work() / "a.au");
    const Finished f = Run(args);
    EXPECT_EQ(f.exitCode, 0) << ::testing::PrintToString(args) << f.err;
    return ReadFile(work() / "a.au");
  };
  const std::string standard = converted({"--standard", "a.wav"});
  // The same header but for the data size: 0.1 s of input, 800 samples,
  // where the default output has 801.
  EXPECT_EQ(standard.size(), 24u + 800u);
  EXPECT_EQ(fresh_.size(), 24u + 801u);
  EXPECT_EQ(standard.substr(0, 8), fresh_.substr(0, 8));
  EXPECT_EQ(BigEndian32(standard, 8), 800u);
  EXPECT_EQ(standard.substr(12, 12), fresh_.substr(12, 12));
  EXPECT_NE(standard.substr(24), fresh_.substr(24, 800));
  EXPECT_TRUE(converted({"--specified", "a.wav"}) == fresh_);
  EXPECT_TRUE(converted({"--standard", "--specified", "a.wav"}) == fresh_);  // the later counts
  EXPECT_TRUE(converted({"--specified", "--standard", "a.wav"}) == standard);
  EXPECT_TRUE(converted({"-y", "--standard", "-q", "a.wav"}) == standard);

  // au.ini's StandardMuLaw=1 gives the same, and --specified sets it aside.
  WriteFile(fs::path(binary()).parent_path() / "au.ini",
            "[Parameters]\r\nWarnOverWrite=0\r\nMessage=0\r\nStandardMuLaw=1\r\n");
  EXPECT_TRUE(converted({"a.wav"}) == standard);
  EXPECT_TRUE(converted({"--specified", "a.wav"}) == fresh_);

  const Piped wrong = Pipe({"--standard=1", "a.wav"});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_EQ(wrong.err.rfind("Tobrino: このオプションは値を取りません: --standard=1\n", 0), 0u)
      << wrong.err;
}

TEST_F(Options, OutputWritesWhereItSays) {
  Settings(1, 1, 1);
  fs::create_directories(work() / "out");
  const Finished f = Run({"-o", "out/x.au", "a.wav"});
  EXPECT_EQ(f.exitCode, 0) << f.err;
  EXPECT_EQ(f.err, "Tobrino: 変換が終了しました。\n");
  EXPECT_TRUE(ReadFile(work() / "out" / "x.au") == fresh_);
  // The path given replaces the place beside the input; it is not an additional copy.
  EXPECT_FALSE(fs::exists(work() / "a.au"));

  // The place given is asked about as the file beside the input would be.
  const Finished again = Run({"--output=out/x.au", "a.wav"});
  // The question gets no answer here and that counts as a failure, unlike a file kept by -n, which
  // ends with 0.
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.err,
            "Tobrino: out/x.au\nこのファイルはすでに存在します\n上書きしますか？ [y/n/c] \n");
}

// At 8000 Hz the standard output filters nothing: each 16-bit sample coded
// by the standard encoder, as sox codes it with `-e u-law` (with -D: sox
// dithers by itself otherwise, a random noise of its own). Where they differ
// is where the two bits that 16 bits have over µ-law's 14 decide: sox
// rounds them, the standard encoder drops them, so sox's byte is that of a
// sample at most 2 away. A µ-law file comes out as its bytes.
TEST_F(Options, TheStandardOutputAt8000HzCodesEachSampleAsSoxDoes) {
  if (Output("command -v sox").empty()) {
    GTEST_SKIP() << "sox is missing: tools/install_deps.sh test installs it";
  }
  std::vector<std::int16_t> every;
  for (int v = -32768; v <= 32767; ++v) every.push_back(static_cast<std::int16_t>(v));
  WavFields sixteen;
  sixteen.data = Samples16(every);
  WriteFile(work() / "every.wav", MakeWav(sixteen));
  ASSERT_EQ(Shell("sox -D -V1 every.wav -e u-law sox.au && echo made"), "made");
  ASSERT_EQ(Run({"--standard", "every.wav"}).exitCode, 0);
  const std::string ours = ReadFile(work() / "every.au");
  const std::string theirs = ReadFile(work() / "sox.au");
  ASSERT_EQ(ours.size(), 24u + 65536u);
  const std::size_t at = BigEndian32(theirs, 4);  // sox's header is longer
  ASSERT_EQ(theirs.size(), at + 65536u);
  int differ = 0;
  for (std::size_t i = 0; i < 65536; ++i) {
    const auto mine = static_cast<std::uint8_t>(ours[24 + i]);
    const auto sox = static_cast<std::uint8_t>(theirs[at + i]);
    EXPECT_EQ(mine, TableMuLaw(every[i])) << every[i];
    if (mine == sox) continue;
    ++differ;
    bool near = false;
    for (int d = -2; d <= 2; ++d) {
      const int s = std::clamp(every[i] + d, -32768, 32767);
      near = near || TableMuLaw(static_cast<std::int16_t>(s)) == sox;
    }
    EXPECT_TRUE(near) << "sample " << every[i] << ": " << int{mine} << ", sox " << int{sox};
  }
  EXPECT_LT(differ, 65536 / 100);

  WavFields muLaw;
  muLaw.formatTag = 7;
  muLaw.bits = 8;
  for (int b = 0; b < 256; ++b) muLaw.data += static_cast<char>(b);
  WriteFile(work() / "mulaw.wav", MakeWav(muLaw));
  ASSERT_EQ(Run({"--standard", "mulaw.wav"}).exitCode, 0);
  EXPECT_TRUE(ReadFile(work() / "mulaw.au").substr(24) == muLaw.data);
}

TEST_F(Options, OutputToTheStandardOutputReadsAsTheFile) {
  // The finish message stays on to show that it goes to standard error: a single byte of it in
  // p.out would spoil the AU data.
  Settings(0, 1, 1);
  const Piped p = Pipe({"-o", "-", "a.wav"});
  EXPECT_EQ(p.exitCode, 0);
  EXPECT_TRUE(p.out == fresh_);
  EXPECT_EQ(p.err, "Tobrino: 変換が終了しました。\n");
  EXPECT_EQ(Listing(), std::vector<std::string>{"a.wav"});

  // An independent reader takes the stream as it takes the file.
  WriteFile(work() / "ref.au", fresh_);
  const std::string fromFile = Shell("sox ref.au -n stat");
  // Fatal, because if sox were absent both calls could return the same error text and the
  // comparison below would pass without reading any sound.
  ASSERT_NE(fromFile.find("Samples read:"), std::string::npos) << fromFile;
  // A stream has no file name to tell its type, hence -t au. The -q keeps the finish message out
  // of the text, since Shell collects standard error too and the result must equal fromFile.
  EXPECT_EQ(Shell("\"$T\" -q -o - a.wav | sox -t au - -n stat"), fromFile);
}

TEST_F(Options, TheStandardInputIsReadAsAFile) {
  Settings(0, 0, 1);
  {  // To the standard output, unless -o says otherwise.
    const Piped p = Pipe({"-"}, kWav);
    EXPECT_EQ(p.exitCode, 0) << p.err;
    EXPECT_TRUE(p.out == fresh_);
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(Listing(), std::vector<std::string>{"a.wav"});
  }
  {
    // The x.au written here is what the pipe in the next block is compared with, so the order of
    // the two matters.
    const Piped p = Pipe({"-o", "x.au", "-"}, kWav);
    EXPECT_EQ(p.exitCode, 0) << p.err;
    EXPECT_EQ(p.out, "");
    EXPECT_TRUE(ReadFile(work() / "x.au") == fresh_);
  }
  {  // A pipe of one program into another.
    // cmp prints nothing when both are equal, so "same" as the entire result also means that no
    // program in the pipe had anything to say.
    EXPECT_EQ(Shell("cat a.wav | \"$T\" - | cmp - x.au && echo same"), "same");
  }
  {  // Nothing, or no WAV file, on the standard input.
    // Empty input and wrong input are told apart: no bytes at all is a failure to read, while 100
    // bytes of "x" are read and then found to be no WAV file.
    const Piped empty = Pipe({"-"}, "");
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_EQ(empty.err, "Tobrino: ファイルを読み込めません。\n");
    EXPECT_EQ(empty.out, "");
    const Piped text = Pipe({"-"}, std::string(100, 'x'));
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(text.err, "Tobrino: ファイルがウェーブファイルでないか、壊れています。\n");
  }
}

TEST_F(Options, DoubleDashEndsTheOptions) {
  WriteFile(work() / "-q.wav", kWav);
  const Finished f = Run({"--", "-q.wav"});
  EXPECT_EQ(f.exitCode, 0) << f.err;
  EXPECT_TRUE(ReadFile(work() / "-q.au") == fresh_);
  // After "--" nothing is an option.
  const Finished after = Run({"a.wav", "--", "-y"});
  // "-y" is taken for a file that does not exist, hence the 1. The file named before it is
  // converted all the same.
  EXPECT_EQ(after.exitCode, 1);
  EXPECT_EQ(after.err, "Tobrino: -y\nこのファイルが見つかりません\n");
  EXPECT_TRUE(ReadFile(work() / "a.au") == fresh_);
}

TEST_F(Options, OptionsMayFollowTheFiles) {
  // Question and finish message are both on, so each silence below must come from an option placed
  // after the file.
  Settings(1, 1, 1);
  WriteFile(work() / "a.au", "the user's file");
  // -y after the file answers the question that would have been asked.
  const Finished yes = Run({"a.wav", "-y"});
  EXPECT_EQ(yes.exitCode, 0) << yes.err;
  EXPECT_EQ(yes.err, "Tobrino: 変換が終了しました。\n");
  EXPECT_TRUE(ReadFile(work() / "a.au") == fresh_);

  fs::create_directories(work() / "out");
  const Finished output = Run({"a.wav", "-o", "out/x.au", "-q"});
  EXPECT_EQ(output.exitCode, 0) << output.err;
  EXPECT_EQ(output.err, "");
  EXPECT_TRUE(ReadFile(work() / "out" / "x.au") == fresh_);
  // The full listing, folders included, shows that neither "-q" nor "-o" was taken for a file name
  // and that nothing was left behind.
  EXPECT_EQ(Listing(), (std::vector<std::string>{"a.au", "a.wav", "out", "out/x.au"}));

  // A pipe: the standard input in, the standard output out, an independent
  // reader at the end.
  EXPECT_EQ(Shell("cat a.wav | \"$T\" - -o - -q | cmp - a.au && echo same"), "same");
  // Asks only whether sox could read the stream; the bytes were compared by cmp just before.
  EXPECT_NE(Shell("cat a.wav | \"$T\" - -o - -q | sox -t au - -n stat").find("Samples read:"),
            std::string::npos);
}

TEST_F(Options, PosixlyCorrectKeepsTheOptionsBeforeTheFiles) {
  WriteFile(work() / "a.au", "the user's file");
  Settings(1, 0, 1);
  // With /dev/null as its input the command gets no answer to its question. The echo puts the exit
  // code into the text, the one thing Shell hands back.
  const std::string line = "POSIXLY_CORRECT=1 \"$T\" a.wav -y </dev/null; echo \"exit $?\"";
  // Three messages in order: the question about a.au, "-y" as a missing file, and a count of the
  // files left unwritten for want of an answer. Both inputs fail, yet only the unanswered one is
  // counted.
  EXPECT_EQ(Shell(line),
            "Tobrino: a.wav: a.au\nこのファイルはすでに存在します\n上書きしますか？ [y/n/c] \n"
            "Tobrino: -y\nこのファイルが見つかりません\n"
            "Tobrino: 1 個のファイルは、質問に答える端末がないため書きませんでした "
            "(-y で置き換え、-n で置き換えない)\nexit 1");
  EXPECT_EQ(ReadFile(work() / "a.au"), "the user's file");
  // Before the file, -y is an option again and replaces a.au. With the finish message off, the
  // echoed code is the whole output.
  EXPECT_EQ(Shell("POSIXLY_CORRECT=1 \"$T\" -y a.wav; echo \"exit $?\""), "exit 0");
  EXPECT_TRUE(ReadFile(work() / "a.au") == fresh_);
}

TEST_F(Options, SettingsComeFromTheUsersConfigFolderWhenNoneAreBesideTheBinary) {
  // Has to go first, since a file beside the binary would be taken before the one in the config
  // folder.
  fs::remove(root_ / "bin" / "au.ini");
  const fs::path ini = config() / "tobrino" / "au.ini";
  fs::create_directories(ini.parent_path());
  // Lines end in a plain line feed here and in CR LF in the StandardMuLaw test; the settings are
  // read from both.
  WriteFile(ini, "[Parameters]\nWarnOverWrite=0\nMessage=1\nConvertToMono=1\n");
  WriteFile(work() / "a.au", "old");
  const Finished f = Run({"a.wav"});
  EXPECT_EQ(f.exitCode, 0) << f.err;
  EXPECT_EQ(f.err, "Tobrino: 変換が終了しました。\n");  // WarnOverWrite=0: no question
  EXPECT_TRUE(ReadFile(work() / "a.au") == fresh_);

  // The settings mode says which file it reads, beside the printed values.
  const Piped settings = RunPiped(work().string(), {binary()}, "");
  EXPECT_EQ(settings.exitCode, 0);
  // The values go to standard output in the form of au.ini lines and the path to standard error,
  // so the values can be piped on their own.
  EXPECT_EQ(settings.out, "WarnOverWrite=0\nMessage=1\nConvertToMono=1\n");
  EXPECT_EQ(settings.err, "Tobrino: 設定ファイル: " + ini.string() + "\n");

  // An au.ini beside the binary wins.
  Settings(1, 0, 0);
  // All three values are the opposite of those in the config folder (1, 0, 0 against 0, 1, 1), so
  // the output shows that the file beside the binary is used whole and nothing is mixed in from
  // the other.
  const Piped beside = RunPiped(work().string(), {binary()}, "");
  EXPECT_EQ(beside.out, "WarnOverWrite=1\nMessage=0\nConvertToMono=0\n");
  EXPECT_EQ(beside.err, "Tobrino: 設定ファイル: " + (root_ / "bin" / "au.ini").string() + "\n");
}

}  // namespace
}  // namespace tobrino::testing
