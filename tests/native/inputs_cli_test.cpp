// Folders, -o into a folder, output names taken twice, paths longer than the
// Windows program's buffer, and the bar naming its file: the terminal command
// run for real on files made here.
#include <sys/stat.h>
#include <unistd.h>

#include "tests/native/cli_fixture.h"
#include "tests/support/expected_texts.h"

namespace tobrino::testing {
namespace {

const std::string kA = Wav16(2, 44100, 4410);
const std::string kB = Wav16(1, 22050, 2205);
const std::string kC = Wav16(1, 11025, 1500);
const std::string kNoWaves = expected::kNoWaveFilesSuffix;
const std::string kSameOutput = expected::kSameOutputSuffix;

class Inputs : public Cli {
 protected:
  void SetUp() override {
    Cli::SetUp();
    // music/: WAV files of any letter case, one below, one through a link;
    // what is not converted: a hidden file, a text, a FIFO, a link back up.
    WriteFile(work() / "a.wav", kA);
    fs::create_directories(work() / "music" / "sub");
    WriteFile(work() / "music" / "b.wav", kB);
    WriteFile(work() / "music" / "A.WAV", kC);
    WriteFile(work() / "music" / "sub" / "z.Wav", kB);
    WriteFile(work() / "music" / ".hidden.wav", kA);
    WriteFile(work() / "music" / "notes.txt", "not a sound");
    fs::create_symlink("../a.wav", work() / "music" / "link.wav");
    fs::create_directory_symlink("..", work() / "music" / "sub" / "up");
    ASSERT_EQ(mkfifo((work() / "music" / "pipe.wav").c_str(), 0644), 0);
    fs::create_directories(work() / "empty" / "below");
    WriteFile(work() / "empty" / "below" / "readme.txt", "nothing to convert");
  }
  // The AU files below the work folder.
  std::vector<std::string> AuFiles() const {
    std::vector<std::string> names;
    for (const std::string& name : Listing()) {
      if (name.size() > 3 && name.substr(name.size() - 3) == ".au") names.push_back(name);
    }
    return names;
  }
};

TEST_F(Inputs, AFolderConvertsTheWavFilesBelowItBesideThemselves) {
  const Finished f = Run({"music", "empty"});
  EXPECT_EQ(f.exitCode, 1);
  EXPECT_EQ(f.err, "Tobrino: empty" + kNoWaves + "\n");
  EXPECT_EQ(AuFiles(), (std::vector<std::string>{"music/A.au", "music/b.au", "music/link.au",
                                                 "music/sub/z.au"}));
  ExpectConverted("music/A.au", kC);
  ExpectConverted("music/b.au", kB);
  ExpectConverted("music/link.au", kA);
  ExpectConverted("music/sub/z.au", kB);
  // Converted once: the link back up was not followed into a second round.
  const Finished again = Run({"-n", "music"});
  EXPECT_EQ(again.err.find("music/sub/up"), std::string::npos) << again.err;

  // Alone, an empty folder is one refusal and the exit code says so.
  EXPECT_EQ(Run({"empty/below"}).exitCode, 1);
}

TEST_F(Inputs, TheBarNamesEachFileInNameOrder) {
  TerminalSession t(work().string(), Command({"music", "a.wav"}));
  EXPECT_EQ(t.Exit(), 0);
  const std::string& shown = t.shown();
  std::size_t at = 0;
  for (const char* bar :
       {"\r1/5 A.WAV [", "\r2/5 b.wav [", "\r3/5 link.wav [", "\r4/5 z.Wav [", "\r5/5 a.wav ["}) {
    const std::size_t found = shown.find(bar, at);
    ASSERT_NE(found, std::string::npos) << bar << " after " << at << " in " << shown;
    at = found;
  }
  EXPECT_NE(shown.find("\r5/5 a.wav [########################################] 100%"),
            std::string::npos)
      << shown;
}

TEST_F(Inputs, OutputFolderTakesEveryFileAtItsPlace) {
  for (const char* out : {"out/", "existing"}) {
    SCOPED_TRACE(out);
    fs::remove_all(work() / "out");
    fs::remove_all(work() / "existing");
    if (std::string(out) == "existing") fs::create_directory(work() / "existing");
    const std::string folder = std::string(out) == "out/" ? "out" : "existing";
    const Finished f = Run({"a.wav", "music", "-o", out});
    EXPECT_EQ(f.exitCode, 0) << f.err;
    EXPECT_EQ(AuFiles(),
              (std::vector<std::string>{folder + "/A.au", folder + "/a.au", folder + "/b.au",
                                        folder + "/link.au", folder + "/sub/z.au"}));
    ExpectConverted(folder + "/a.au", kA);
    ExpectConverted(folder + "/A.au", kC);
    ExpectConverted(folder + "/sub/z.au", kB);
  }
  // A folder that the run makes follows the umask, as any other would.
  struct stat st;
  ASSERT_EQ(stat((work() / "existing" / "sub").c_str(), &st), 0);
  const mode_t mask = umask(022);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0777 & ~mask);
}

TEST_F(Inputs, ASecondInputOfTheSameOutputNameIsRefusedAndNothingIsWrittenOver) {
  fs::create_directories(work() / "day2");
  WriteFile(work() / "day2" / "a.wav", kB);
  const Finished f = Run({"a.wav", "day2/a.wav", "-o", "out/"});
  EXPECT_EQ(f.exitCode, 1);
  EXPECT_EQ(f.err, "Tobrino: day2/a.wav" + kSameOutput + "\n");
  ExpectConverted("out/a.au", kA);

  // Two spellings of one place are one name; a file given twice is refused
  // the second time, even where it would replace without asking.
  fs::remove_all(work() / "out");
  const Finished twice = Run({"-y", "a.wav", "./a.wav", "music/../a.wav"});
  EXPECT_EQ(twice.exitCode, 1);
  EXPECT_EQ(twice.err,
            "Tobrino: ./a.wav" + kSameOutput + "\nTobrino: music/../a.wav" + kSameOutput + "\n");
  ExpectConverted("a.au", kA);

  // An AU file that was there before the run is asked about as always.
  Settings(1, 0, 1);
  const Finished asked = Run({"a.wav", "-o", "out/"});
  EXPECT_EQ(asked.err, "");
  const Finished there = Run({"a.wav", "-o", "out/"});
  EXPECT_EQ(there.err,
            "Tobrino: out/a.au\nこのファイルはすでに存在します\n上書きしますか？ [y/n/c] \n");
}

TEST_F(Inputs, OutputPathsLongerThanTheWindowsBufferAreWritten) {
  // 1100 bytes of path in components the file system takes.
  fs::path deep = work();
  std::string relative;
  while (relative.size() < 1100) {
    const std::string part(200, 'd');
    deep /= part;
    relative += part + "/";
  }
  fs::create_directories(deep);
  const Finished f = Run({"a.wav", "-o", relative + "voice.au"});
  EXPECT_EQ(f.exitCode, 0) << f.err;
  EXPECT_TRUE(ReadFile(deep / "voice.au") == Alone(kA));

  // Beyond the system's own limit: refused before anything is written.
  const std::string tooLong = relative + std::string(4096 - relative.size(), 'n') + ".au";
  const Finished refused = Run({"a.wav", "-o", tooLong});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "Tobrino: a.wav" + std::string(expected::kNameTooLongSuffix) + "\n");
}

TEST_F(Inputs, AFolderThatCannotBeReadIsToldAndTheRestGoOn) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads a folder whatever its mode";
  fs::create_directories(work() / "locked");
  WriteFile(work() / "locked" / "x.wav", kA);
  ASSERT_EQ(chmod((work() / "locked").c_str(), 0), 0);
  const Finished f = Run({"locked", "a.wav"});
  chmod((work() / "locked").c_str(), 0755);
  EXPECT_EQ(f.exitCode, 1);
  EXPECT_EQ(f.err, "Tobrino: locked" + std::string(expected::kFolderUnreadableSuffix) + "\n");
  ExpectConverted("a.au", kA);
}

}  // namespace
}  // namespace tobrino::testing
