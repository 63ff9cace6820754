// What the user names, turned into files: folders gone through in name order,
// patterns of the Windows program, names that stand for nothing among
// several, and where each AU file goes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "frontend/inputs.h"
#include "tests/support/shift_jis.h"

namespace tobrino {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::ShiftJisCharWidth;

// A scripted file system: what each path is, what each folder lists (handed
// out in the reverse of name order, so that only sorting puts it right), and
// what each pattern matches. Every question is recorded.
class FakeInputFiles final : public InputFiles {
 public:
  explicit FakeInputFiles(char separator = '/') : separator_(separator) {}

  void Folder(const std::string& path) {
    kinds_[path] = PathKind::kFolder;
    listings_[path];
  }
  // An entry of `folder`, which exists then, and what its path is.
  void Add(const std::string& folder, const std::string& name, EntryKind kind,
           bool hidden = false) {
    Folder(folder);
    listings_[folder].push_back(FolderEntry{name, kind, hidden});
    const std::string path = folder + separator_ + name;
    if (kind == EntryKind::kFolder) Folder(path);
    // What a link leads to is a folder; it is asked about only if followed.
    kinds_[path] = kind == EntryKind::kFile    ? PathKind::kFile
                   : kind == EntryKind::kOther ? PathKind::kOther
                                               : PathKind::kFolder;
  }
  void File(const std::string& path) { kinds_[path] = PathKind::kFile; }
  void Other(const std::string& path) { kinds_[path] = PathKind::kOther; }
  void Unreadable(const std::string& folder) {
    Folder(folder);
    unreadable_.insert(folder);
  }
  void Matches(const std::string& pattern, std::vector<FolderEntry> entries) {
    matches_[pattern] = std::move(entries);
  }

  PathKind Kind(const std::string& path) override {
    log.push_back("kind " + path);
    const auto it = kinds_.find(path);
    return it == kinds_.end() ? PathKind::kMissing : it->second;
  }
  std::optional<std::vector<FolderEntry>> List(const std::string& folder) override {
    log.push_back("list " + folder);
    if (unreadable_.count(folder)) return std::nullopt;
    const auto it = listings_.find(folder);
    if (it == listings_.end()) return std::nullopt;
    std::vector<FolderEntry> entries = it->second;
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name > b.name; });
    return entries;
  }
  std::vector<FolderEntry> Match(const std::string& pattern) override {
    log.push_back("match " + pattern);
    const auto it = matches_.find(pattern);
    return it == matches_.end() ? std::vector<FolderEntry>{} : it->second;
  }

  std::vector<std::string> log;

 private:
  char separator_;
  std::map<std::string, PathKind> kinds_;
  std::map<std::string, std::vector<FolderEntry>> listings_;
  std::map<std::string, std::vector<FolderEntry>> matches_;
  std::set<std::string> unreadable_;
};

// A job as "wav -> au" (au empty: beside it), or "wav: refusal".
std::string Shown(const ConversionJob& job) {
  if (job.refusal == Refusal::kNotFound) return job.wavPath + ": not found";
  if (job.refusal == Refusal::kNoWaveFiles) return job.wavPath + ": no WAV files";
  if (job.refusal == Refusal::kFolderUnreadable) return job.wavPath + ": cannot be read";
  if (job.refusal != Refusal::kNone) return job.wavPath + ": refused";
  return job.auPath.empty() ? job.wavPath : job.wavPath + " -> " + job.auPath;
}

std::vector<std::string> Expand(const std::vector<std::string>& inputs, FakeInputFiles& files,
                                const InputRules& rules = {},
                                const std::optional<std::string>& outputFolder = std::nullopt) {
  std::vector<std::string> shown;
  for (const ConversionJob& job : ExpandInputs(inputs, files, rules, outputFolder)) {
    shown.push_back(Shown(job));
  }
  return shown;
}

// music/ holds WAV files of any letter case, other files, a hidden file and
// folder, a link back up, a FIFO and folders below.
void MakeMusic(FakeInputFiles& files) {
  files.Add("music", "b.wav", EntryKind::kFile);
  files.Add("music", "A.WAV", EntryKind::kFile);
  files.Add("music", "c.Wav", EntryKind::kFile);
  files.Add("music", "notes.txt", EntryKind::kFile);
  files.Add("music", "wav", EntryKind::kFile);
  files.Add("music", ".hidden.wav", EntryKind::kFile, true);
  files.Add("music", ".trash", EntryKind::kFolder, true);
  files.Add("music/.trash", "old.wav", EntryKind::kFile);
  files.Add("music", "loop", EntryKind::kLinkToFolder);
  files.Add("music", "pipe.wav", EntryKind::kOther);
  files.Add("music", "sub", EntryKind::kFolder);
  files.Add("music/sub", "z.wav", EntryKind::kFile);
  files.Add("music/sub", "deeper", EntryKind::kFolder);
  files.Add("music/sub/deeper", "x.wav", EntryKind::kFile);
  files.Add("music", "sub.wav", EntryKind::kFile);
  files.Add("music", "nothing", EntryKind::kFolder);
  files.Add("music/nothing", "readme.txt", EntryKind::kFile);
}

TEST(ExpandInputs, AFolderIsItsWavFilesBelowItInNameOrder) {
  FakeInputFiles files;
  MakeMusic(files);
  // Bytes order: upper case first; a folder stands where its name does.
  const std::vector<std::string> music = {"music/A.WAV",     "music/b.wav",
                                          "music/c.Wav",     "music/sub/deeper/x.wav",
                                          "music/sub/z.wav", "music/sub.wav"};
  EXPECT_THAT(Expand({"music"}, files), ElementsAreArray(music));
  // A link to a folder is never gone into, nor is a hidden folder.
  EXPECT_THAT(files.log, ::testing::Not(::testing::Contains("list music/loop")));
  EXPECT_THAT(files.log, ::testing::Not(::testing::Contains("list music/.trash")));

  // Named with its "/", the folder keeps it once.
  FakeInputFiles slash;
  slash.Add("music/", "a.wav", EntryKind::kFile);
  EXPECT_THAT(Expand({"music/"}, slash), ElementsAre("music/a.wav"));
}

TEST(ExpandInputs, EachInputInItsPlaceTheFoldersThatGiveNothingTold) {
  FakeInputFiles files;
  MakeMusic(files);
  files.File("a.wav");
  files.Folder("empty");
  files.Add("texts", "a.txt", EntryKind::kFile);
  files.Add("texts", "more", EntryKind::kFolder);
  files.Unreadable("locked");
  files.Add("mixed", "a.wav", EntryKind::kFile);
  files.Add("mixed", "b", EntryKind::kFolder);
  files.Unreadable("mixed/b");
  files.Add("mixed", "c.wav", EntryKind::kFile);
  files.Other("/dev/stdin");
  const struct {
    std::vector<std::string> inputs;
    std::vector<std::string> jobs;
  } cases[] = {
      {{"a.wav"}, {"a.wav"}},
      {{"empty"}, {"empty: no WAV files"}},
      {{"texts"}, {"texts: no WAV files"}},  // folders below with none either
      {{"locked"}, {"locked: cannot be read"}},
      {{"mixed"}, {"mixed/a.wav", "mixed/b: cannot be read", "mixed/c.wav"}},
      {{"music/sub", "a.wav", "empty"},
       {"music/sub/deeper/x.wav", "music/sub/z.wav", "a.wav", "empty: no WAV files"}},
      // Among several, a name that stands for nothing is told as its turn
      // comes; alone it is left to the run, which reads it as it always has.
      {{"a.wav", "gone.wav", "music/sub/z.wav"},
       {"a.wav", "gone.wav: not found", "music/sub/z.wav"}},
      {{"gone.wav"}, {"gone.wav"}},
      // Something that is neither is left to the run too.
      {{"/dev/stdin"}, {"/dev/stdin"}},
      {{"a.wav", "/dev/stdin"}, {"a.wav", "/dev/stdin"}},
      // A file named twice is two jobs: the run refuses the second.
      {{"a.wav", "a.wav"}, {"a.wav", "a.wav"}},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(Expand(c.inputs, files), ElementsAreArray(c.jobs))
        << ::testing::PrintToString(c.inputs);
  }
}

TEST(ExpandInputs, IntoAnOutputFolderAFileByNameAFolderFileAtItsPlace) {
  FakeInputFiles files;
  files.File("x/y/a.wav");
  files.File("voice");
  files.Add("rec", "b.WAV", EntryKind::kFile);
  files.Add("rec", "day 1", EntryKind::kFolder);
  files.Add("rec/day 1", "c.wav", EntryKind::kFile);
  for (const std::string out : {"out", "out/"}) {
    EXPECT_THAT(Expand({"x/y/a.wav", "voice", "rec"}, files, {}, out),
                ElementsAre("x/y/a.wav -> out/a.au", "voice -> out/voice.au",
                            "rec/b.WAV -> out/b.au", "rec/day 1/c.wav -> out/day 1/c.au"))
        << out;
  }
  // A missing file among several: refused, so no name is needed.
  EXPECT_THAT(Expand({"gone.wav", "voice"}, files, {}, std::string("out")),
              ElementsAre("gone.wav: not found", "voice -> out/voice.au"));
}

const InputRules kWindows{.windows = true, .charWidth = ShiftJisCharWidth};

TEST(ExpandInputs, WindowsOrdersRegardlessOfCaseAndSeparatesWithABackslash) {
  FakeInputFiles files('\\');
  files.Add("C:\\rec", "b.wav", EntryKind::kFile);
  files.Add("C:\\rec", "a.WAV", EntryKind::kFile);
  files.Add("C:\\rec", "A.wav", EntryKind::kFile);
  files.Add("C:\\rec", "Sub", EntryKind::kFolder);
  files.Add("C:\\rec\\Sub", "x.wav", EntryKind::kFile);
  files.Add("C:\\rec", "c.wav", EntryKind::kFile);
  files.Add("C:\\rec", "junction", EntryKind::kLinkToFolder);
  files.Add("C:\\rec", "desktop.ini", EntryKind::kFile, true);
  files.Add("C:\\rec", "Thumbs.wav", EntryKind::kFile, true);
  // Letters regardless of case, then the bytes; "Sub" between "c" and later.
  EXPECT_THAT(Expand({"C:\\rec"}, files, kWindows),
              ElementsAre("C:\\rec\\A.wav", "C:\\rec\\a.WAV", "C:\\rec\\b.wav", "C:\\rec\\c.wav",
                          "C:\\rec\\Sub\\x.wav"));
  // A root keeps its one backslash; so does a folder named with one.
  FakeInputFiles root('\\');
  root.Add("C:\\", "a.wav", EntryKind::kFile);
  EXPECT_THAT(Expand({"C:\\"}, root, kWindows), ElementsAre("C:\\a.wav"));
  FakeInputFiles slash('/');
  slash.Add("C:/rec/", "a.wav", EntryKind::kFile);
  EXPECT_THAT(Expand({"C:/rec/"}, slash, kWindows), ElementsAre("C:/rec/a.wav"));
}

TEST(ExpandInputs, AShiftJisBackslashByteIsNoSeparator) {
  // ソ is 0x83 0x5C: its second byte is a backslash's.
  const std::string so = "\x83\x5C";
  FakeInputFiles files('\\');
  files.Add("C:\\" + so, "a.wav", EntryKind::kFile);
  files.Add("C:\\" + so, so + ".wav", EntryKind::kFile);
  EXPECT_THAT(Expand({"C:\\" + so}, files, kWindows),
              ElementsAre("C:\\" + so + "\\a.wav", "C:\\" + so + "\\" + so + ".wav"));
  // A pattern in the working folder whose name begins with ソ.
  files.Matches(so + "*.wav", {{so + "1.wav", EntryKind::kFile}});
  EXPECT_THAT(Expand({so + "*.wav"}, files, kWindows), ElementsAre(so + "1.wav"));
  // In a folder named ソ.
  files.Matches("C:\\" + so + "\\*.wav", {{"b.wav", EntryKind::kFile}});
  EXPECT_THAT(Expand({"C:\\" + so + "\\*.wav"}, files, kWindows),
              ElementsAre("C:\\" + so + "\\b.wav"));
}

TEST(ExpandInputs, APatternIsTheFilesItMatchesOrNotFound) {
  FakeInputFiles files('\\');
  files.File("C:\\rec\\one.wav");
  const std::vector<FolderEntry> rec = {{"b.wav", EntryKind::kFile},
                                        {"take", EntryKind::kFolder},
                                        {"A.wav", EntryKind::kFile},
                                        {"hidden.wav", EntryKind::kFile, true},
                                        {"a link", EntryKind::kLinkToFolder}};
  files.Matches("C:\\rec\\*.wav", rec);
  files.Matches("*.wav", rec);
  files.Matches("C:*.wav", rec);
  files.Matches("C:\\rec\\t*", {{"take", EntryKind::kFolder}});
  const struct {
    std::vector<std::string> inputs;
    std::vector<std::string> jobs;
  } cases[] = {
      {{"C:\\rec\\*.wav"}, {"C:\\rec\\A.wav", "C:\\rec\\b.wav"}},
      {{"*.wav"}, {"A.wav", "b.wav"}},
      {{"C:*.wav"}, {"C:A.wav", "C:b.wav"}},
      // Nothing matched, or folders only: not found, alone or among others.
      {{"C:\\rec\\*.mp3"}, {"C:\\rec\\*.mp3: not found"}},
      {{"C:\\rec\\t*"}, {"C:\\rec\\t*: not found"}},
      {{"C:\\rec\\one.wav", "C:\\rec\\?.flac", "*.wav"},
       {"C:\\rec\\one.wav", "C:\\rec\\?.flac: not found", "A.wav", "b.wav"}},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(Expand(c.inputs, files, kWindows), ElementsAreArray(c.jobs))
        << ::testing::PrintToString(c.inputs);
  }
  // Only the last component is a pattern, as cmd.exe has it: a wildcard in
  // a folder's name is a name that stands for nothing.
  FakeInputFiles plain('\\');
  EXPECT_THAT(Expand({"C:\\*\\a.wav", "C:\\rec"}, plain, kWindows),
              ElementsAre("C:\\*\\a.wav: not found", "C:\\rec: not found"));
  EXPECT_THAT(plain.log, ::testing::Not(::testing::Contains("match C:\\*\\a.wav")));
  // Elsewhere the shell has expanded every pattern: the name is a name.
  FakeInputFiles posix;
  posix.File("*.wav");
  EXPECT_THAT(Expand({"*.wav"}, posix), ElementsAre("*.wav"));
  EXPECT_THAT(posix.log, ElementsAre("kind *.wav"));
}

TEST(NamesInput, AFileAFolderOrAPatternThatMatchesAFile) {
  FakeInputFiles files('\\');
  files.File("C:\\a.wav");
  files.Folder("C:\\rec");
  files.Other("C:\\locked");
  files.Matches("C:\\rec\\*.wav", {{"a.wav", EntryKind::kFile}});
  files.Matches("C:\\rec\\*", {{"sub", EntryKind::kFolder}, {"h.wav", EntryKind::kFile, true}});
  const struct {
    const char* path;
    bool names;
  } cases[] = {
      {"C:\\a.wav", true},       {"C:\\rec", true},
      {"C:\\locked", true},      {"C:\\gone.wav", false},
      {"C:\\rec\\*.wav", true},  {"C:\\rec\\*", false},  // a folder and a hidden file only
      {"C:\\rec\\*.mp3", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NamesInput(c.path, files, kWindows), c.names) << c.path;
}

}  // namespace
}  // namespace tobrino
