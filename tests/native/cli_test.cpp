// The terminal command on real files: each test copies the built binary into
// a folder of its own, with its own au.ini, and runs it as a user would.
#include <map>
#include <ostream>

#include "tests/native/cli_fixture.h"
#include "tests/support/byte_fields.h"
#include "tobrino_commit.h"

namespace tobrino::testing {
namespace {

TEST_F(Cli, ConvertsBesideTheInputAndAnIndependentReaderAgrees) {
  const struct {
    const char* name;
    std::string wav;
    int mono;
    const char* channels;
    const char* samples;  // per channel
  } cases[] = {
      // 1 s of 44.1 kHz stereo, mixed: 8001 frames of one channel.
      {"mixed.wav", Wav16(2, 44100, 44100), 1, "1", "8001"},
      {"stereo.wav", Wav16(2, 44100, 44100), 0, "2", "8001"},
      {"slow.wav", Wav16(1, 5512, 2756), 1, "1", "4001"},
  };
  for (const auto& c : cases) {
    Settings(0, 0, c.mono);
    WriteFile(work() / c.name, c.wav);
    const Finished f = Run({c.name});
    EXPECT_EQ(f.exitCode, 0) << c.name;
    EXPECT_EQ(f.err, "") << c.name;
    const std::string au = fs::path(c.name).replace_extension(".au").string();
    const std::string bytes = ReadFile(work() / au);
    ASSERT_GE(bytes.size(), 24u) << c.name;
    EXPECT_EQ(bytes.substr(0, 4), ".snd");
    EXPECT_EQ(Soxi("-r", au), "8000") << c.name;
    EXPECT_EQ(Soxi("-c", au), c.channels) << c.name;
    EXPECT_EQ(Soxi("-s", au), c.samples) << c.name;
    EXPECT_EQ(Soxi("-e", au), "u-law") << c.name;
  }
}

// How a WAV file is laid out: its container, the chunk after "WAVE", and the
// format of its fmt chunk (for extensible files, the sub-format's tag).
struct Layout {
  std::string container;
  std::string first;
  int tag = 0;
  int subTag = 0;
  int bits = 0;
  int channels = 0;
  bool operator==(const Layout&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Layout& l) {
  return out << l.container << ", " << l.first << " first, tag " << l.tag << "/" << l.subTag << ", "
             << l.bits << " bits, " << l.channels << " channels";
}

// The chunks after "WAVE": id and whole chunk, pad byte included.
std::vector<std::pair<std::string, std::string>> ChunksOf(const std::string& b) {
  std::vector<std::pair<std::string, std::string>> chunks;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    // The data chunk of an RF64 file says 0xFFFFFFFF: it runs to the end.
    const std::size_t size = id == "data" ? b.size() - at - 8 : U32(b, at + 4);
    const std::size_t whole = std::min(b.size() - at, 8 + size + size % 2);
    chunks.emplace_back(id, b.substr(at, whole));
    at += whole;
  }
  return chunks;
}

Layout LayoutOf(const std::string& b) {
  Layout l;
  if (b.size() < 20) return l;
  l.container = b.substr(0, 4);
  l.first = b.substr(12, 4);
  for (const auto& [id, chunk] : ChunksOf(b)) {
    if (id != "fmt " || chunk.size() < 24) continue;
    l.tag = static_cast<int>(U16(chunk, 8));
    l.channels = static_cast<int>(U16(chunk, 10));
    l.bits = static_cast<int>(U16(chunk, 22));
    l.subTag = chunk.size() >= 48 && l.tag == 0xFFFE ? static_cast<int>(U16(chunk, 32)) : 0;
  }
  return l;
}

// `wav` with its chunk `id` moved to the front, right after "WAVE".
std::string WithChunkFirst(const std::string& wav, const std::string& id) {
  std::string first, rest;
  for (const auto& [chunkId, chunk] : ChunksOf(wav)) (chunkId == id ? first : rest) += chunk;
  return wav.substr(0, 12) + first + rest;
}

// Files that today's tools write from a plain 16-bit file: wider samples,
// floats, extensible headers, chunks before "fmt ", RF64. Widening 16-bit
// samples is exact in both tools, and reducing them again gives the same
// samples back, so every one of them must convert to the same bytes as the
// plain file it was made from.
TEST_F(Cli, FilesThatFfmpegAndSoxWriteConvertAsThePlainFile) {
  const bool haveFfmpeg = !Output("command -v ffmpeg").empty();
  const bool haveSox = !Output("command -v sox").empty();
  if (!haveFfmpeg || !haveSox) {
    GTEST_SKIP() << "ffmpeg or sox is missing: tools/install_deps.sh test installs both";
  }
  WriteFile(work() / "stereo.wav", Wav16(2, 44100, 8820));
  WriteFile(work() / "six.wav", Wav16(6, 48000, 4800));
  const int kExtensible = 0xFFFE;
  const struct {
    const char* name;
    const char* tool;  // ffmpeg or sox, run on `source` with `options`, writes `name`
    const char* source;
    const char* options;
    Layout layout;  // what the tool wrote
  } cases[] = {
      {"ff24.wav",
       "ffmpeg",
       "stereo.wav",
       "-c:a pcm_s24le",
       {"RIFF", "fmt ", kExtensible, 1, 24, 2}},
      {"ff32.wav",
       "ffmpeg",
       "stereo.wav",
       "-c:a pcm_s32le",
       {"RIFF", "fmt ", kExtensible, 1, 32, 2}},
      {"fff32.wav",
       "ffmpeg",
       "stereo.wav",
       "-c:a pcm_f32le",
       {"RIFF", "fmt ", kExtensible, 3, 32, 2}},
      {"fff64.wav",
       "ffmpeg",
       "stereo.wav",
       "-c:a pcm_f64le",
       {"RIFF", "fmt ", kExtensible, 3, 64, 2}},
      {"ffsix.wav", "ffmpeg", "six.wav", "-c:a pcm_s16le", {"RIFF", "fmt ", kExtensible, 1, 16, 6}},
      {"ffsix24.wav",
       "ffmpeg",
       "six.wav",
       "-c:a pcm_s24le",
       {"RIFF", "fmt ", kExtensible, 1, 24, 6}},
      {"ffjunk.wav",
       "ffmpeg",
       "stereo.wav",
       "-rf64 auto -c:a pcm_s16le",
       {"RIFF", "JUNK", 1, 0, 16, 2}},
      {"ffrf64.wav",
       "ffmpeg",
       "stereo.wav",
       "-rf64 always -c:a pcm_s16le",
       {"RF64", "ds64", 1, 0, 16, 2}},
      {"ffbext.wav",
       "ffmpeg",
       "stereo.wav",
       "-write_bext 1 -metadata description=Tobrino -metadata originator=tests -c:a pcm_s16le",
       {"RIFF", "fmt ", 1, 0, 16, 2}},
      {"ffjunkbext.wav",
       "ffmpeg",
       "stereo.wav",
       "-rf64 auto -write_bext 1 -metadata description=Tobrino -c:a pcm_s24le",
       {"RIFF", "JUNK", kExtensible, 1, 24, 2}},
      {"sox24.wav", "sox", "stereo.wav", "-b 24", {"RIFF", "fmt ", kExtensible, 1, 24, 2}},
      {"sox32.wav", "sox", "stereo.wav", "-b 32", {"RIFF", "fmt ", kExtensible, 1, 32, 2}},
      {"soxf32.wav", "sox", "stereo.wav", "-e floating-point -b 32", {"RIFF", "fmt ", 3, 0, 32, 2}},
      {"soxf64.wav", "sox", "stereo.wav", "-e floating-point -b 64", {"RIFF", "fmt ", 3, 0, 64, 2}},
      {"soxsix.wav", "sox", "six.wav", "", {"RIFF", "fmt ", kExtensible, 1, 16, 6}},
      {"soxsixf32.wav", "sox", "six.wav", "-e floating-point -b 32", {"RIFF", "fmt ", 3, 0, 32, 6}},
  };
  for (const auto& c : cases) {
    const std::string tool =
        std::string(c.tool) == "sox" ? "sox -D " : "ffmpeg -nostdin -v error -y -i ";
    const std::string command = tool + c.source + " " + c.options + " " + c.name;
    ASSERT_EQ(std::system(("cd '" + work().string() + "' && " + command).c_str()), 0) << command;
    EXPECT_EQ(LayoutOf(ReadFile(work() / c.name)), c.layout) << c.name;
  }
  // A broadcast WAV as recorders write it: ffmpeg's bext chunk before "fmt ".
  const std::string bextFirst = WithChunkFirst(ReadFile(work() / "ffbext.wav"), "bext");
  WriteFile(work() / "bextfirst.wav", bextFirst);
  ASSERT_EQ(LayoutOf(bextFirst), (Layout{"RIFF", "bext", 1, 0, 16, 2}));

  std::vector<std::pair<std::string, std::string>> converted = {{"bextfirst.wav", "stereo.wav"}};
  for (const auto& c : cases) converted.emplace_back(c.name, c.source);
  for (const int mono : {1, 0}) {
    Settings(0, 0, mono);
    std::map<std::string, std::string> plain;
    for (const char* source : {"stereo.wav", "six.wav"}) {
      ASSERT_EQ(Run({source}).exitCode, 0) << source;
      plain[source] = ReadFile(work() / fs::path(source).replace_extension(".au"));
    }
    for (const auto& [name, source] : converted) {
      const Finished f = Run({name});
      EXPECT_EQ(f.exitCode, 0) << name << ", ConvertToMono=" << mono;
      EXPECT_EQ(f.err, "") << name;
      const std::string au = ReadFile(work() / fs::path(name).replace_extension(".au"));
      EXPECT_TRUE(au == plain[source]) << name << ", ConvertToMono=" << mono << ": " << au.size()
                                       << " bytes against " << plain[source].size();
    }
  }
  // The mix makes one channel of two only.
  EXPECT_EQ(Soxi("-c", "stereo.au"), "2");
  EXPECT_EQ(Soxi("-c", "soxsix.au"), "6");
}

TEST_F(Cli, AnnouncesTheEndWhenSet) {
  Settings(0, 1, 1);
  WriteFile(work() / "voice.wav", Wav16(1, 8000, 100));
  const Finished f = Run({"voice.wav"});
  EXPECT_EQ(f.exitCode, 0);
  EXPECT_EQ(f.err, "Tobrino: 変換が終了しました。\n");
}

TEST_F(Cli, RefusesBadInputAndLeavesNothing) {
  std::string rifx = Wav16(1, 8000, 10);
  rifx[3] = 'X';
  WavFields floating;
  floating.formatTag = 3;
  floating.data = Samples16({1, 2});
  WavFields wide;
  wide.bits = 20;
  wide.data = std::string(6, '\1');
  const struct {
    const char* name;
    std::optional<std::string> bytes;  // nullopt: no such file
    std::string message;
  } cases[] = {
      {"missing.wav", std::nullopt, "missing.wav\nこのファイルが見つかりません"},
      // The file named, alone as in a batch, and what of it was refused.
      {"empty.wav", std::string(), "empty.wav: ファイルを読み込めません。"},
      {"rifx.wav", rifx, "rifx.wav: ファイルがウェーブファイルでないか、壊れています。"},
      {"float.wav", MakeWav(floating), "float.wav: サポートされていない形式です: float 16 ビット"},
      {"20bit.wav", MakeWav(wide), "20bit.wav: サポートされていない形式です: PCM 20 ビット"},
  };
  for (const auto& c : cases) {
    if (c.bytes) WriteFile(work() / c.name, *c.bytes);
    const std::vector<std::string> before = Listing();
    const Finished f = Run({c.name});
    EXPECT_EQ(f.exitCode, 1) << c.name;
    EXPECT_EQ(f.err, "Tobrino: " + c.message + "\n") << c.name;
    EXPECT_EQ(Listing(), before) << c.name;
  }
}

TEST_F(Cli, WithoutATerminalAnExistingFileIsKept) {
  Settings(1, 1, 1);
  WriteFile(work() / "voice.wav", Wav16(1, 8000, 100));
  WriteFile(work() / "voice.au", "precious");
  const Finished f = Run({"voice.wav"});
  EXPECT_EQ(f.exitCode, 1);
  EXPECT_EQ(f.err,
            "Tobrino: voice.au\nこのファイルはすでに存在します\n上書きしますか？ [y/n/c] \n");
  EXPECT_EQ(ReadFile(work() / "voice.au"), "precious");
}

TEST_F(Cli, ArgumentsJoinIntoOnePath) {
  fs::create_directories(work() / "My Music");
  WriteFile(work() / "My Music" / "a b.wav", Wav16(1, 8000, 100));
  const Finished f = Run({"My", "Music/a", "b.wav"});
  EXPECT_EQ(f.exitCode, 0) << f.err;
  EXPECT_TRUE(fs::exists(work() / "My Music" / "a b.au"));
}

TEST_F(Cli, HelpAndVersion) {
  // The version, and the commit the command was built from.
  const std::string version = Output(binary() + " --version");
  const std::string commit = TOBRINO_COMMIT;
  EXPECT_EQ(version, commit.empty() ? "Tobrino  1.07" : "Tobrino  1.07\ncommit " + commit);
  const std::string head = Output("git -C '" TOBRINO_SOURCE_DIR "' rev-parse --short=12 HEAD");
  if (!head.empty()) {
    EXPECT_EQ(commit.substr(0, 12), head);
  }
  EXPECT_NE(Output(binary() + " --help").find("tobrino WAVファイル"), std::string::npos);
}

TEST_F(Cli, TerminationWithoutATerminalStopsAndWritesNothing) {
  // Long enough to be still converting when the signal comes.
  WriteFile(work() / "slow.wav", SlowWav(200000));
  const Finished f = RunDetached(work().string(), Command({"slow.wav"}), [](pid_t pid) {
    usleep(200 * 1000);
    kill(pid, SIGTERM);
  });
  EXPECT_EQ(f.exitCode, 1);
  EXPECT_EQ(f.err, "Tobrino: 変換を中断しますか？ [y/n] \n");
  EXPECT_FALSE(fs::exists(work() / "slow.au"));
}

TEST_F(Cli, OverwriteAnsweredOnTheTerminal) {
  Settings(1, 0, 1);
  const std::string wav = Wav16(1, 8000, 100);
  WriteFile(work() / "voice.wav", wav);
  WriteFile(work() / "clean.wav", wav);
  ASSERT_EQ(Run({"clean.wav"}).exitCode, 0);
  const std::string clean = ReadFile(work() / "clean.au");

  {  // y replaces it; the progress line reaches 100 %.
    WriteFile(work() / "voice.au", "old");
    TerminalSession t(work().string(), Command({"voice.wav"}));
    ASSERT_TRUE(t.WaitFor("上書きしますか？ [y/n/c] "));
    t.Type("y\n");
    EXPECT_EQ(t.Exit(), 0);
    EXPECT_NE(t.shown().find("] 100%"), std::string::npos);
    EXPECT_EQ(ReadFile(work() / "voice.au"), clean);
  }
  {  // n opens the Save As prompt with the current name; a bare name gets ".au".
    WriteFile(work() / "voice.au", "old");
    TerminalSession t(work().string(), Command({"voice.wav"}));
    ASSERT_TRUE(t.WaitFor("[y/n/c] "));
    t.Type("n\n");
    ASSERT_TRUE(t.WaitFor("名前を付けて保存 [voice.au]: "));
    t.Type("other\n");
    EXPECT_EQ(t.Exit(), 0);
    EXPECT_EQ(ReadFile(work() / "voice.au"), "old");
    EXPECT_EQ(ReadFile(work() / "other.au"), clean);
  }
  {  // c writes nothing, as asked: no failure; Ctrl-C at the prompt writes
     // nothing either, but nothing was answered.
    for (const auto& [answer, exitCode] : {std::pair{"c\n", 0}, std::pair{"\x03", 1}}) {
      WriteFile(work() / "voice.au", "old");
      TerminalSession t(work().string(), Command({"voice.wav"}));
      ASSERT_TRUE(t.WaitFor("[y/n/c] "));
      t.Type(answer);
      EXPECT_EQ(t.Exit(), exitCode) << answer;
      EXPECT_EQ(ReadFile(work() / "voice.au"), "old");
    }
  }
}

TEST_F(Cli, CtrlCAsksWhetherToStop) {
  WriteFile(work() / "slow.wav", SlowWav());
  {  // n: the conversion goes on and writes what an uninterrupted run writes.
    TerminalSession t(work().string(), Command({"slow.wav"}));
    ASSERT_TRUE(t.WaitFor("\rslow.wav ["));  // the bar at 20 %, before the conversion
    t.Type("\x03");
    ASSERT_TRUE(t.WaitFor("Tobrino: 変換を中断しますか？ [y/n] "));
    t.Type("n\n");
    EXPECT_EQ(t.Exit(), 0);
    const std::string interrupted = ReadFile(work() / "slow.au");
    fs::rename(work() / "slow.au", work() / "interrupted.au");
    ASSERT_EQ(Run({"slow.wav"}).exitCode, 0);
    EXPECT_TRUE(interrupted == ReadFile(work() / "slow.au"));
    fs::remove(work() / "slow.au");
    fs::remove(work() / "interrupted.au");
  }
  for (const char* answer : {"y\n", "\x03"}) {  // y, or Ctrl-C again: stop, nothing written
    TerminalSession t(work().string(), Command({"slow.wav"}));
    ASSERT_TRUE(t.WaitFor("\rslow.wav ["));
    t.Type("\x03");
    ASSERT_TRUE(t.WaitFor("[y/n] "));
    t.Type(answer);
    EXPECT_EQ(t.Exit(), 1);
    EXPECT_FALSE(fs::exists(work() / "slow.au"));
  }
}

}  // namespace
}  // namespace tobrino::testing

namespace tobrino::testing {
namespace {

// Replacing a file writes the new one beside it and renames it into place:
// the file keeps its permissions, a link keeps naming it, and no other file
// is left in the folder.
TEST_F(Cli, ReplacingKeepsPermissionsAndLinks) {
  Settings(0, 0, 1);
  WriteFile(work() / "voice.wav", Wav16(1, 8000, 100));
  WriteFile(work() / "voice.au", "old");
  fs::permissions(work() / "voice.au",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(Run({"voice.wav"}).exitCode, 0);
  EXPECT_EQ(fs::status(work() / "voice.au").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const std::string first = ReadFile(work() / "voice.au");
  EXPECT_EQ(first.substr(0, 4), ".snd");

  // A link under the name the program makes beside the WAV file is replaced
  // as a name: the link goes, the file it led to stays as it was.
  fs::rename(work() / "voice.au", work() / "real.au");
  fs::create_symlink("real.au", work() / "voice.au");
  WriteFile(work() / "real.au", "old");
  ASSERT_EQ(Run({"voice.wav"}).exitCode, 0);
  EXPECT_FALSE(fs::is_symlink(work() / "voice.au"));
  EXPECT_EQ(ReadFile(work() / "voice.au"), first);
  EXPECT_EQ(ReadFile(work() / "real.au"), "old");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"real.au", "voice.au", "voice.wav"}));

  // A link the user names is followed: the file it leads to is replaced,
  // keeping its permissions, and the link stays.
  fs::remove(work() / "voice.au");
  fs::create_symlink("real.au", work() / "voice.au");
  fs::permissions(work() / "real.au", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(Run({"-o", "voice.au", "voice.wav"}).exitCode, 0);
  EXPECT_TRUE(fs::is_symlink(work() / "voice.au"));
  EXPECT_EQ(ReadFile(work() / "real.au"), first);
  EXPECT_EQ(fs::status(work() / "real.au").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"real.au", "voice.au", "voice.wav"}));
}

}  // namespace
}  // namespace tobrino::testing
