// What the command tells on the terminal, run for real: a refused file
// named with what of it was refused, a file cut short, a missing output
// folder, a usage error in one line and a hint, an AU file refused to a
// terminal, questions left without writing, a stop asked at once however
// slowly the input comes, and the texts in the encoding of a locale that is
// not UTF-8.
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/system_reason.h"
#include "tests/native/cli_fixture.h"
#include "tests/support/expected_texts.h"

namespace tobrino::testing {
namespace {

using Clock = std::chrono::steady_clock;
using Messages = Cli;

const std::string kA = Wav16(1, 8000, 300);
constexpr LocaleEnvironment kEnglishLocale{.lang = "en_US.UTF-8"};

// Milliseconds since `from`.
std::int64_t Since(Clock::time_point from) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
}

TEST_F(Messages, ARefusedFileIsNamedWithWhatOfItWasRefused) {
  auto with = [](auto change) {
    WavFields s;
    s.data = std::string(64, '\1');
    change(s);
    return MakeWav(s);
  };
  const struct {
    const char* name;
    std::string wav;
    const char* japanese;
    const char* english;
  } cases[] = {
      {"adpcm.wav", with([](WavFields& s) { s.formatTag = 2; }), "形式タグ 0x0002 (ADPCM)",
       "format tag 0x0002 (ADPCM)"},
      {"mp3.wav", with([](WavFields& s) { s.formatTag = 0x55; }), "形式タグ 0x0055 (MP3)",
       "format tag 0x0055 (MP3)"},
      {"none.wav", with([](WavFields& s) { s.channels = 0, s.blockAlign = 2; }), "チャンネル数 0",
       "channel count 0"},
      {"still.wav", with([](WavFields& s) { s.rate = 0; }), "サンプリング周波数 0 Hz",
       "sample rate 0 Hz"},
  };
  for (const auto& c : cases) {
    WriteFile(work() / c.name, c.wav);
    const Finished ja = Run({"-q", c.name});
    EXPECT_EQ(ja.exitCode, 1) << c.name;
    EXPECT_EQ(ja.err, std::string("Tobrino: ") + c.name + ": " + expected::kUnsupported + ": " +
                          c.japanese + "\n");
    SetLocaleEnvironment(kEnglishLocale);
    const Finished en = Run({"-q", c.name});
    EXPECT_EQ(en.err, std::string("Tobrino: ") + c.name +
                          ": The file's format is not supported: " + c.english + "\n");
    SetLocaleEnvironment(kJapaneseLocale);
    fs::remove(work() / c.name);
  }
  EXPECT_EQ(Listing(), std::vector<std::string>{});
}

TEST_F(Messages, AFileCutShortIsConvertedToItsLastWholeFrameAndTold) {
  // 12345 bytes of its data missing; as sox does, it is converted, exit 0.
  WavFields s;
  s.data = Wav16(1, 8000, 3000).substr(44);
  const std::string whole = MakeWav(s);
  s.dataSize = static_cast<std::int64_t>(s.data.size()) + 12345;
  WriteFile(work() / "cut.wav", MakeWav(s));
  const Finished ja = Run({"-q", "cut.wav"});
  EXPECT_EQ(ja.exitCode, 0);
  EXPECT_EQ(ja.err,
            "Tobrino: cut.wav: ファイルがデータの終わりより 12345 "
            "バイト手前で切れています。あるところまでを変換しました\n");
  ExpectConverted("cut.au", whole);
  SetLocaleEnvironment(kEnglishLocale);
  const Finished en = Run({"-q", "-y", "cut.wav"});
  EXPECT_EQ(en.exitCode, 0);
  EXPECT_EQ(en.err,
            "Tobrino: cut.wav: the file ends 12345 bytes before its data does: converted what "
            "is there\n");
}

TEST_F(Messages, AMissingOutputFolderIsNamedAsTheFolder) {
  WriteFile(work() / "a.wav", kA);
  const Finished f = Run({"-q", "-o", "sub/deeper/x.au", "a.wav"});
  EXPECT_EQ(f.exitCode, 1);
  EXPECT_EQ(f.err, "Tobrino: sub/deeper: " + SystemReason(ENOENT) + "\n");
  EXPECT_EQ(Listing(), std::vector<std::string>{"a.wav"});
}

TEST_F(Messages, AUsageErrorIsOneLineAndAHint) {
  WriteFile(work() / "a.wav", kA);
  const struct {
    std::vector<std::string> args;
    LocaleEnvironment locale;
    const char* shown;
  } cases[] = {
      {{"--frob", "a.wav"},
       kJapaneseLocale,
       "Tobrino: 知らないオプションです: --frob\n詳しくは 'tobrino --help' を実行してください。\n"},
      {{"--frob", "a.wav"},
       kEnglishLocale,
       "Tobrino: unknown option: --frob\nTry 'tobrino --help'.\n"},
      // An option named as the user wrote it.
      {{"--output=", "a.wav"},
       kEnglishLocale,
       "Tobrino: this option needs a value: --output\nTry 'tobrino --help'.\n"},
      {{"--out=x.au", "a.wav", "a.wav"},
       kEnglishLocale,
       "Tobrino: --out with a file name takes a single WAV file (for several, give --out a "
       "folder: --out DIR/)\nTry 'tobrino --help'.\n"},
  };
  for (const auto& c : cases) {
    SetLocaleEnvironment(c.locale);
    std::vector<std::string> command = {binary()};
    command.insert(command.end(), c.args.begin(), c.args.end());
    const Piped p = RunPiped(work().string(), command, "");
    EXPECT_EQ(p.exitCode, 2) << c.shown;
    EXPECT_EQ(p.out, "") << c.shown;
    EXPECT_EQ(p.err, c.shown);
  }
  EXPECT_EQ(Listing(), std::vector<std::string>{"a.wav"});
}

TEST_F(Messages, AnAuFileIsNotWrittenOntoATerminal) {
  // Its bytes would only garble the screen: refused, with how to pipe it,
  // before anything is read.
  WriteFile(work() / "a.wav", kA);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-o", "-", "a.wav"}, std::vector<std::string>{"-"}}) {
    std::vector<std::string> command = {binary()};
    command.insert(command.end(), args.begin(), args.end());
    TerminalSession t(work().string(), command);
    EXPECT_EQ(t.Exit(), 1);
    EXPECT_EQ(t.shown(),
              "Tobrino: AUファイルは端末には書きません: "
              "標準出力をファイルかプログラムにつないでください (tobrino -o - x.wav > "
              "x.au、tobrino -o - x.wav | プログラム)\r\n");
  }
  EXPECT_EQ(Listing(), std::vector<std::string>{"a.wav"});
}

TEST_F(Messages, AQuestionLeftWithoutWritingSaysSo) {
  Settings(1, 0, 1);
  WriteFile(work() / "voice.wav", kA);
  const std::string notWritten = "Tobrino: voice.au\r\nAUファイルは書きませんでした\r\n";
  const struct {
    const char* what;
    std::vector<std::string> typed;  // each after the next prompt
    int exitCode;
    std::string said;
  } cases[] = {
      {"c",
       {"c\n"},
       0,
       "Tobrino: voice.au\r\nこのファイルはそのままです。AUファイルは書きませんでした\r\n"},
      {"Ctrl-D at the question", {"\x04"}, 1, notWritten},
      {"Ctrl-D at Save As", {"n\n", "\x04"}, 1, notWritten},
  };
  for (const auto& c : cases) {
    WriteFile(work() / "voice.au", "old");
    TerminalSession t(work().string(), Command({"voice.wav"}));
    for (const std::string& typed : c.typed) {
      ASSERT_TRUE(t.WaitFor(typed == c.typed.front() ? "[y/n/c] " : "[voice.au]: ")) << c.what;
      t.Type(typed);
    }
    EXPECT_EQ(t.Exit(), c.exitCode) << c.what;
    EXPECT_TRUE(t.shown().size() >= c.said.size() &&
                t.shown().compare(t.shown().size() - c.said.size(), c.said.size(), c.said) == 0)
        << c.what << ": " << t.shown();
    EXPECT_EQ(ReadFile(work() / "voice.au"), "old") << c.what;
  }
}

// A FIFO fed as slowly as a recording comes: 8000 Hz 16-bit mono, its header
// claiming 120 s, fed in real time until the test stops it (a window of the
// conversion takes eight seconds of it).
class SlowFifo {
 public:
  explicit SlowFifo(const fs::path& path) : path_(path) {
    mkfifo(path.c_str(), 0600);
    oldPipe_ = signal(SIGPIPE, SIG_IGN);
    feeder_ = std::thread([this] { Feed(); });
  }
  ~SlowFifo() {
    Stop();
    signal(SIGPIPE, oldPipe_);
  }
  void Stop() {
    stop_.store(true);
    if (feeder_.joinable()) feeder_.join();
  }
  bool feeding() const { return !stop_.load(); }

 private:
  void Feed() {
    const int fd = open(path_.c_str(), O_WRONLY);
    if (fd < 0) return;
    WavFields s;
    s.dataSize = 8000 * 2 * 120;
    const std::string header = MakeWav(s);
    bool ok = write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size());
    const std::string tenth(1600, '\x10');
    while (ok && !stop_.load()) {
      ok = write(fd, tenth.data(), tenth.size()) == static_cast<ssize_t>(tenth.size());
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    close(fd);
  }

  fs::path path_;
  std::atomic<bool> stop_{false};
  std::thread feeder_;
  void (*oldPipe_)(int) = SIG_DFL;
};

TEST_F(Messages, AStopIsAskedAtOnceHoweverSlowlyTheInputComes) {
  // Ctrl-C, then TERM: each question within a moment of its signal, long
  // before the input has come; No goes on, Yes stops, nothing written.
  SlowFifo fifo(work() / "f3.wav");
  TerminalSession t(work().string(), Command({"f3.wav"}));
  ASSERT_TRUE(t.WaitFor("\rf3.wav ["));  // the header read, the samples awaited
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  for (const int signal : {SIGINT, SIGTERM}) {
    const Clock::time_point sent = Clock::now();
    kill(t.pid(), signal);
    ASSERT_TRUE(t.WaitFor("Tobrino: 変換を中断しますか？ [y/n] ")) << signal;
    EXPECT_LT(Since(sent), 2000) << signal;
    EXPECT_TRUE(fifo.feeding());
    t.Type(signal == SIGINT ? "n\n" : "y\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  EXPECT_EQ(t.Exit(), 1);
  fifo.Stop();
  EXPECT_EQ(Listing(), std::vector<std::string>{"f3.wav"});
}

TEST_F(Messages, AStopWithoutATerminalEndsAtOnceHoweverSlowlyTheInputComes) {
  SlowFifo fifo(work() / "f3.wav");
  Clock::time_point sent;
  const Finished f = RunDetached(work().string(), Command({"-q", "f3.wav"}), [&](pid_t pid) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    sent = Clock::now();
    kill(pid, SIGTERM);
  });
  EXPECT_LT(Since(sent), 2000);
  EXPECT_EQ(f.exitCode, 1);
  EXPECT_EQ(f.err, "Tobrino: 変換を中断しますか？ [y/n] \n");
  fifo.Stop();
  EXPECT_EQ(Listing(), std::vector<std::string>{"f3.wav"});
}

TEST_F(Messages, ALocaleThatIsNotUtf8GetsTheTextsInItsOwnEncoding) {
  WriteFile(work() / "a.wav", kA);
  const std::string missing = std::string("missing.wav") + expected::kNotFoundSuffix;
  // EUC-JP: the same Japanese, in its bytes.
  SetLocaleEnvironment({.lang = "ja_JP.eucJP"});
  EXPECT_EQ(Run({"missing.wav"}).err, "Tobrino: " + InCodeSet(missing, "EUC-JP") + "\n");
  EXPECT_EQ(Run({"--frob"}).err,
            InCodeSet("Tobrino: 知らないオプションです: --frob\n詳しくは 'tobrino --help' "
                      "を実行してください。\n",
                      "EUC-JP"));
  const std::string help = Output(binary() + " --help");
  EXPECT_EQ(help.rfind(InCodeSet(expected::kUsageStart, "EUC-JP"), 0), 0u);
  // ISO-8859-1: English as it is; Japanese asked for through LANGUAGE, each
  // character that the code set lacks a "?".
  SetLocaleEnvironment({.lang = "en_US.ISO-8859-1"});
  EXPECT_EQ(Run({"missing.wav"}).err,
            std::string("Tobrino: missing.wav") + expected::english::kNotFoundSuffix + "\n");
  SetLocaleEnvironment({.lang = "en_US.ISO-8859-1", .language = "ja"});
  EXPECT_EQ(Run({"missing.wav"}).err, "Tobrino: missing.wav\n" + std::string(14, '?') + "\n");
  EXPECT_EQ(Listing(), std::vector<std::string>{"a.wav"});
}

}  // namespace
}  // namespace tobrino::testing
