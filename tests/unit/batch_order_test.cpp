// A batch converted side by side tells and asks exactly what a run of one
// file after another does: the same intents in the same order, rendered the
// same by both programs' hosts, the same answers taken, the same files with
// the same bytes, the same exit code; and nothing begun ahead is left behind.
// Each batch runs once one file after another, on one thread, then many
// times side by side on a few threads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <thread>

#include "conversion/run.h"
#include "frontend/exit_code.h"
#include "frontend/terminal_host.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/pass_harness.h"
#include "tests/support/wav_builder.h"

namespace tobrino::testing {
namespace {

// The system's threads, as many at once as the test says.
class SomeThreads final : public Threads {
 public:
  // The number is only what Concurrency answers. Start hands every piece of work to the system's
  // threads and holds nothing back, so keeping to the number is up to the code that asks for it.
  explicit SomeThreads(int processors) : processors_(processors) {}
  std::unique_ptr<WorkerThread> Start(std::function<void()> work) override {
    return threads_.Start(std::move(work));
  }
  std::unique_ptr<ReadyCount> NewReadyCount() override { return threads_.NewReadyCount(); }
  int Concurrency() override { return processors_; }

 private:
  SystemThreads threads_;
  int processors_;
};

std::string Text(ExistingFile answer) {
  switch (answer) {
    case ExistingFile::kReplace:
      return "replace";
    case ExistingFile::kChooseOther:
      return "another name";
    case ExistingFile::kKeep:
      return "keep";
    case ExistingFile::kNoAnswer:
      return "no answer";
  }
  // Reached only by a value outside the four answers. The switch has no default, so a compiler
  // that warns of unhandled enumerators can still point out a new one.
  return "?";
}

// The run's intents, a line each with the answers the host gave, on their
// way to the host that renders them. `before` acts, as the user would,
// before each intent reaches the host.
class IntentLog final : public RunHost {
 public:
  // Keeps a reference, so the host must outlive the log. The runs below declare the host first for
  // that reason.
  explicit IntentLog(RunHost& host) : host_(host) {}
  std::vector<std::string> lines;
  // May be left empty: Note looks before it calls.
  std::function<void(const std::string&)> before;

  void RunStarting(int count) override {
    Note("run of " + std::to_string(count));
    host_.RunStarting(count);
  }
  void FileStarting(int index, int count, const std::string& wavPath) override {
    // The wording is relied on elsewhere: the stop cases look for the start "file 3/", and the
    // test of files converted ahead waits for the whole line "file 2/3 b.wav".
    Note("file " + std::to_string(index) + "/" + std::to_string(count) + " " + wavPath);
    host_.FileStarting(index, count, wavPath);
  }
  void FileRefused(const std::string& wavPath, Refusal why, const std::string& reason) override {
    Note("refused " + wavPath + " " + std::to_string(static_cast<int>(why)) + " " + reason);
    host_.FileRefused(wavPath, why, reason);
  }
  void Progress(int percent) override {
    Note("progress " + std::to_string(percent));
    host_.Progress(percent);
  }
  bool StopRequested() override {
    // The question is noted before the host is asked and the answer is added to that line
    // afterwards. This holds as long as nothing else is noted while the host answers, since
    // lines.back() must still be the question.
    Note("stop requested?");
    const bool requested = host_.StopRequested();
    lines.back() += requested ? " yes" : " no";
    return requested;
  }
  bool ConfirmStop() override {
    Note("stop?");
    const bool stop = host_.ConfirmStop();
    lines.back() += stop ? " stop" : " go on";
    return stop;
  }
  ExistingFile AskAboutExisting(const std::string& auPath) override {
    Note("exists " + auPath);
    const ExistingFile answer = host_.AskAboutExisting(auPath);
    lines.back() += ": " + Text(answer);
    return answer;
  }
  std::optional<std::string> ChooseOtherName(const std::string& auPath) override {
    Note("another name for " + auPath);
    std::optional<std::string> name = host_.ChooseOtherName(auPath);
    lines.back() += ": " + name.value_or("none");
    return name;
  }
  void SaveFailed(const std::string& auPath, const SaveFailure& why) override {
    Note("save failed " + auPath + " " + std::to_string(static_cast<int>(why.kind)) + " " +
         why.reason);
    host_.SaveFailed(auPath, why);
  }
  void FileWritten(const std::string& auPath, bool otherLinksKept) override {
    Note("written " + auPath + (otherLinksKept ? " (links kept)" : ""));
    host_.FileWritten(auPath, otherLinksKept);
  }
  void RunFinished(const RunOutcome& outcome) override {
    // The runs below compare with this exact word to count the pending files at the moment the
    // host is told of the end.
    Note("finished");
    host_.RunFinished(outcome);
  }

 private:
  void Note(std::string line) {
    // Comes first, because the line is moved into the log right after. What `before` changes, such
    // as a stop request, is therefore in place when the host gets the intent.
    if (before) before(line);
    lines.push_back(std::move(line));
  }
  RunHost& host_;
};

std::string Tone(std::size_t frames, std::uint32_t rate, int step, std::uint16_t channels = 1) {
  WavFields s;
  s.rate = rate;
  s.channels = channels;
  // Counts samples, not frames: with two channels 12000 frames make 24000 values, and neighbouring
  // values belong to different channels, so the channels differ by one step.
  std::vector<std::int16_t> values(frames * channels);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // A sawtooth: the product is taken as int and wraps when narrowed to 16 bits. With step 3,
    // value 10923 is 32769 and becomes -32767. The largest product here, about 275000 in size, is
    // far from overflowing int.
    values[i] = static_cast<std::int16_t>(static_cast<int>(i) * step);
  }
  s.data = Samples16(values);
  return MakeWav(s);
}

std::string Bytes8(std::size_t frames, std::uint32_t rate) {
  WavFields s;
  s.rate = rate;
  s.bits = 8;
  std::string data(frames, '\0');
  // Wraps at 256: byte 20 is 260 and becomes 4.
  for (std::size_t i = 0; i < frames; ++i) data[i] = static_cast<char>(i * 13);
  s.data = data;
  return MakeWav(s);
}

const std::string kShort = Tone(300, 8000, 37);        // one milestone
const std::string kLong = Tone(25000, 22050, -11);     // three milestones
const std::string kStereo = Tone(12000, 11025, 7, 2);  // two milestones
const std::string kEight = Bytes8(21000, 16000);       // three milestones
const std::string kLonger = Tone(70000, 44100, 3);     // seven milestones
constexpr std::size_t kShortAu = 24 + 301;             // the AU file of kShort

// The user's answers, as each program takes them: the Windows program's boxes
// and Save As dialogs, and the lines typed on the terminal.
struct Answers {
  // Each list is used up from the front, one entry for each question, so the entries must stand in
  // the order in which the files ask. A case gives the same decisions twice, once in each
  // program's terms.
  std::vector<int> boxes;
  std::vector<std::optional<std::string>> saveAs;
  std::vector<std::string> typed;
};

struct BatchCase {
  std::string what;
  std::vector<ConversionJob> jobs;
  // Called once for each run on a new file system, so no run finds what an earlier one wrote.
  std::function<void(FakeFileSystem&)> setUp;
  RunSettings settings{0, 1, 1};
  Answers answers;
  // A stop requested as file `stopAt` (from 1) starts; 0: none.
  int stopAt = 0;
  // The platform's names of output paths: any letter case the same.
  bool anyCase = false;
};

// Fills in what each case needs. Settings, answers, the stop and the letter case keep their
// defaults unless the case changes them on the result.
BatchCase Case(std::string what, std::vector<ConversionJob> jobs,
               std::function<void(FakeFileSystem&)> setUp) {
  BatchCase c;
  c.what = std::move(what);
  c.jobs = std::move(jobs);
  c.setUp = std::move(setUp);
  return c;
}

std::vector<ConversionJob> Jobs(const std::vector<std::string>& paths) {
  std::vector<ConversionJob> jobs;
  // The empty second field leaves the output to be named after the input: a.wav becomes a.au.
  for (const std::string& path : paths) jobs.push_back(ConversionJob{path, {}});
  return jobs;
}

void Put(FakeFileSystem& files, const std::map<std::string, std::string>& named) {
  // Adds to the files already there and replaces one of the same name, so a set-up can call
  // FiveFiles first and then put its own beside them.
  for (const auto& [name, bytes] : named) files.files[name] = bytes;
}

// Five files of every kind the tables use.
void FiveFiles(FakeFileSystem& files) {
  Put(files, {{"a.wav", kShort},
              {"b.wav", kLong},
              {"c.wav", kStereo},
              {"d.wav", kEight},
              {"e.wav", kLonger}});
}

const std::vector<std::string> kFive = {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"};

// Built anew at each call. The names must differ from one another, since the last check of the
// tables keeps its runs in a map by name, and that check looks some of them up by their exact
// text.
std::vector<BatchCase> Cases() {
  std::vector<BatchCase> cases;
  cases.push_back(Case("every file written", Jobs(kFive), FiveFiles));
  {
    // Ten jobs, seven of them refused: missing.wav, bad.wav, zero.wav, huge.wav, the pattern, the
    // long name and locked.wav. The three good files lie at the start, in the middle and at the
    // end, so conversions ahead have to pass over refusals.
    BatchCase c = Case("refusals among them", {}, [](FakeFileSystem& files) {
      FiveFiles(files);
      files.files["bad.wav"] = std::string(100, 'x');
      WavFields zero;
      zero.rate = 0;
      zero.data = Samples16({1});
      files.files["zero.wav"] = MakeWav(zero);
      WavFields huge;
      huge.rate = 1;
      huge.bits = 8;
      huge.data = std::string(300000, '\x80');
      files.files["huge.wav"] = MakeWav(huge);
      // The AU name would have 1021 + 3 = 1024 bytes, one more than kMaxOutputPath lets through.
      files.files[std::string(1021, 'n') + ".wav"] = kShort;
      files.files["locked.wav"] = kShort;
      files.unreadable.insert("locked.wav");
      files.reason = "the system's words";
    });
    c.jobs = Jobs({"a.wav", "missing.wav", "bad.wav", "b.wav", "zero.wav", "huge.wav"});
    // This job brings its refusal along, so it is told at its turn without any input being opened.
    c.jobs.push_back(ConversionJob{"C:\\rec\\*.mp3", {}, Refusal::kNotFound});
    c.jobs.push_back(ConversionJob{std::string(1021, 'n') + ".wav", {}});
    c.jobs.push_back(ConversionJob{"locked.wav", {}});
    c.jobs.push_back(ConversionJob{"c.wav", {}});
    cases.push_back(c);
  }
  {
    BatchCase c =
        Case("existing files asked about, each answer", Jobs(kFive), [](FakeFileSystem& files) {
          FiveFiles(files);
          Put(files, {{"a.au", "old a"}, {"b.au", "old b"}, {"c.au", "old c"}, {"d.au", "old d"}});
        });
    // Unlike the default settings, these ask before an existing file is replaced.
    c.settings = RunSettings{1, 1, 1};
    // In order: a.au is replaced, b.au gives way to b2.au, c.au is kept, and for d.au another name
    // is wanted but none given. e.wav has no old AU file and asks nothing. The typed lines say the
    // same, with b2.au following the "n" it belongs to.
    c.answers = {{box::kIdYes, box::kIdNo, box::kIdCancel, box::kIdNo},
                 {std::string("b2.au"), std::nullopt},
                 {"y", "n", "b2.au", "c", "n"}};  // then the end of the input: no name
    cases.push_back(c);
  }
  {
    BatchCase c = Case("another name that a later file's output has",
                       Jobs({"a.wav", "b.wav", "c.wav"}), [](FakeFileSystem& files) {
                         FiveFiles(files);
                         files.writeLocked.insert("a.au");
                       });
    // a.au cannot be written, so a.wav goes to c.au. By then c.wav may have been converted ahead
    // for that very name, and it must still be refused at its turn, as it is one by one.
    c.answers = {{}, {std::string("c.au")}, {"c.au"}};
    cases.push_back(c);
  }
  {
    BatchCase c = Case("outputs of the same name", {}, FiveFiles);
    // Whatever the letter case, A.WAV and the job with an output of its own both come to the name
    // a.wav has taken, so two are refused. A.WAV is not even among the files: the name decides
    // before the input is opened.
    c.jobs = Jobs({"a.wav", "A.WAV", "d.wav"});
    c.jobs.push_back(ConversionJob{"c.wav", "A.au"});
    c.jobs.push_back(ConversionJob{"e.wav", {}});
    c.settings = RunSettings{1, 1, 1};
    c.anyCase = true;
    cases.push_back(c);
  }
  {
    // The two special inputs stand between ordinary ones, so there is something to convert ahead
    // both before and after each of them.
    BatchCase c =
        Case("a stream and a file kept for its turn among them",
             Jobs({"a.wav", "s.wav", "b.wav", "t.wav", "c.wav"}), [](FakeFileSystem& files) {
               FiveFiles(files);
               Put(files, {{"s.wav", kLong}, {"t.wav", kStereo}});
               files.streams.insert("s.wav");
               files.waitForTurn.insert("t.wav");
             });
    cases.push_back(c);
  }
  {
    BatchCase c =
        Case("no pending file beside one of them", Jobs(kFive), [](FakeFileSystem& files) {
          FiveFiles(files);
          files.noCreate.insert("b.au");
        });
    // The failed save is only told, so no box answer is needed; the name comes from Save As or
    // from the typed line.
    c.answers = {{}, {std::string("b-other.au")}, {"b-other.au"}};
    cases.push_back(c);
  }
  {
    BatchCase c = Case("the disk fills up", Jobs({"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"}),
                       [](FakeFileSystem& files) {
                         Put(files, {{"a.wav", kShort},
                                     {"b.wav", kShort},
                                     {"c.wav", kShort},
                                     {"d.wav", kShort},
                                     {"e.wav", kShort}});
                         // Room for 750 bytes: two files of 325 leave 100, too little for a third.
                         // All five inputs are alike, so the count that fits does not hang on
                         // which is converted first, but the two written must still be the first
                         // two.
                         files.diskSpace = 2 * kShortAu + 100;
                         files.reason = "no room";
                       });
    // Three dialogs are cancelled, one for each file that does not fit. The terminal has nothing
    // typed, and the end of its input counts as no name.
    c.answers = {{}, {std::nullopt, std::nullopt, std::nullopt}, {}};
    cases.push_back(c);
  }
  for (int at = 1; at <= 5; ++at) {
    for (const bool stop : {true, false}) {
      BatchCase c = Case("stop requested at file " + std::to_string(at) + (stop ? ", yes" : ", no"),
                         Jobs(kFive), FiveFiles);
      c.stopAt = at;
      // One answer is enough, as the stop is requested once. After a no the run goes on to the
      // last file.
      c.answers = {{stop ? box::kIdYes : box::kIdNo}, {}, {stop ? "y" : "n"}};
      cases.push_back(c);
    }
  }
  return cases;
}

// What a run showed and left.
struct Seen {
  std::vector<std::string> intents;
  std::vector<std::string> rendered;  // the window calls, or the terminal's lines
  std::vector<std::string> placing;   // the questions about and the namings of files
  std::map<std::string, std::string> files;
  std::vector<std::string> results;
  // This and the counts below start at -1, which no proper run leaves, so a value never filled in
  // fails its check instead of passing for zero.
  int exitCode = -1;
  int pendingAtTheEnd = -1;  // when the run told its host it finished
  int pendingLeft = -1;
  int sourcesLeft = -1;
};

enum class Program { kWindows, kTerminal };

// Called once ConvertFiles has returned, when the log and the counts no longer change.
void Take(Seen& seen, const IntentLog& log, FakeFileSystem& files, const RunOutcome& outcome) {
  seen.intents = log.lines;
  // Only these three kinds are compared. Others, such as the opening of an input, may come ahead
  // of their turn side by side and so have no fixed order.
  for (const std::string& entry : files.log) {
    for (const char* kind : {"exists ", "place ", "committed "}) {
      if (entry.rfind(kind, 0) == 0) seen.placing.push_back(entry);
    }
  }
  seen.files = files.files;
  for (const FileResult& r : outcome.files) {
    // The written path comes last, so a file without one leaves a line ending in the refusal's
    // number and a space. The check for Refusal::kSameOutput relies on that.
    seen.results.push_back(r.path + " " + std::to_string(static_cast<int>(r.ending)) + " " +
                           std::to_string(static_cast<int>(r.refusal)) + " " + r.written);
  }
  seen.pendingLeft = files.pending;
  seen.sourcesLeft = files.openSources;
}

OutputNameFn NameFn(const BatchCase& c) {
  // An empty function leaves each path as its own name, so a.au and A.au are then two outputs.
  if (!c.anyCase) return {};
  return [](const std::string& path) {
    std::string name = path;
    // Through unsigned char, because toupper is undefined for the negative values a plain char may
    // hold. Both a.au and A.au become A.AU.
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return name;
  };
}

Seen RunInWindows(const BatchCase& c, Threads& threads) {
  FakePlatform platform;
  c.setUp(platform.files);
  platform.answers.assign(c.answers.boxes.begin(), c.answers.boxes.end());
  platform.saveNames.assign(c.answers.saveAs.begin(), c.answers.saveAs.end());
  WindowsHost host(platform.Calls(), c.settings.Message, UserTexts(Language::kJapanese));
  host.SetWindows(kProgressWindow, kProgressFrame);
  IntentLog log(host);
  Seen seen;
  // The slash ends the number, so "file 1/" would not match a tenth file. Without a stop the "-"
  // matches nothing, as no noted line begins with it.
  const std::string stopLine = c.stopAt > 0 ? "file " + std::to_string(c.stopAt) + "/" : "-";
  // Sets the flag just before the host hears of the file, so the request falls at the same point
  // in each run, however far the workers have got ahead.
  log.before = [&](const std::string& line) {
    if (line.rfind(stopLine, 0) == 0) host.stopRequested.store(true);
    if (line == "finished") seen.pendingAtTheEnd = platform.files.pending;
  };
  const RunOutcome outcome = ConvertFiles(
      RunPlatform{log, platform.files, threads, kMaxOutputPath, NameFn(c)}, c.settings, c.jobs);
  Take(seen, log, platform.files, outcome);
  seen.rendered = platform.calls;
  seen.exitCode = host.exitCode();
  return seen;
}

Seen RunOnTheTerminal(const BatchCase& c, Threads& threads) {
  FakeFileSystem files;
  c.setUp(files);
  FakeTerminal terminal;
  // Progress is drawn at a fixed width, so its lines are part of what is compared.
  terminal.showsProgress = true;
  terminal.columns = 80;
  for (const std::string& line : c.answers.typed) terminal.Type(line);
  TerminalHost host(
      terminal, [&](const char* path) { return files.files.count(path) > 0; },
      TerminalHostOptions{.announceEnd = c.settings.Message != 0});
  IntentLog log(host);
  Seen seen;
  const std::string stopLine = c.stopAt > 0 ? "file " + std::to_string(c.stopAt) + "/" : "-";
  log.before = [&](const std::string& line) {
    if (line.rfind(stopLine, 0) == 0) host.stopRequested.store(true);
    if (line == "finished") seen.pendingAtTheEnd = files.pending;
  };
  const RunOutcome outcome =
      ConvertFiles(RunPlatform{log, files, threads, kMaxOutputPath, NameFn(c)}, c.settings, c.jobs);
  Take(seen, log, files, outcome);
  seen.rendered = terminal.log;
  // The number of jobs is passed as well because a stopped run has results only for the files it
  // reached; the outcome alone would not show the others.
  seen.exitCode = RunExitCode(outcome, c.jobs.size());
  return seen;
}

Seen RunIn(Program program, const BatchCase& c, Threads& threads) {
  return program == Program::kWindows ? RunInWindows(c, threads) : RunOnTheTerminal(c, threads);
}

void ExpectSame(const Seen& oneByOne, const Seen& side, const std::string& what) {
  EXPECT_EQ(side.intents, oneByOne.intents) << what;
  EXPECT_EQ(side.rendered, oneByOne.rendered) << what;
  EXPECT_EQ(side.placing, oneByOne.placing) << what;
  // Compared as a bool so that a failure does not print the bytes of every file.
  EXPECT_TRUE(side.files == oneByOne.files) << what << ": the files differ";
  EXPECT_EQ(side.results, oneByOne.results) << what;
  EXPECT_EQ(side.exitCode, oneByOne.exitCode) << what;
  // These three are held against zero and not against the other run, so that something left behind
  // by both would still fail.
  EXPECT_EQ(side.pendingAtTheEnd, 0) << what << ": pending files when the run ended";
  EXPECT_EQ(side.pendingLeft, 0) << what;
  EXPECT_EQ(side.sourcesLeft, 0) << what << ": inputs left open";
}

// How often each batch runs side by side, on 2 to 5 threads in turn.
constexpr int kRepeats = 12;

void ExpectSideBySideAsOneByOne(Program program) {
  for (const BatchCase& c : Cases()) {
    // Runs everything on the calling thread, which gives the order the other runs are measured by.
    NoThreads one;
    const Seen oneByOne = RunIn(program, c, one);
    // Ends the whole function when it fails, so the cases after it are not run for this program.
    ASSERT_EQ(oneByOne.pendingLeft, 0) << c.what;
    for (int r = 0; r < kRepeats; ++r) {
      // Twelve repeats give 2, 3, 4 and 5 threads three times each. The repeats matter because the
      // workers interleave differently each time, and a fault in the order may show in only some
      // runs.
      SomeThreads threads(2 + r % 4);
      ExpectSame(oneByOne, RunIn(program, c, threads),
                 c.what + ", run " + std::to_string(r + 1) + " on " +
                     std::to_string(threads.Concurrency()) + " threads");
    }
  }
}

TEST(BatchOrder, TheWindowsProgramSeesWhatAOneByOneRunShows) {
  ExpectSideBySideAsOneByOne(Program::kWindows);
}

TEST(BatchOrder, TheTerminalSeesWhatAOneByOneRunShows) {
  ExpectSideBySideAsOneByOne(Program::kTerminal);
}

TEST(BatchOrder, TheTablesMeetWhatTheyAreAbout) {
  // The one-by-one runs themselves, so that the tables above cannot pass
  // by saying nothing.
  NoThreads one;
  std::map<std::string, Seen> seen;
  // A misspelled name below would add an empty Seen to the map. The counts expected are all above
  // zero, so such a slip fails.
  for (const BatchCase& c : Cases()) seen[c.what] = RunInWindows(c, one);
  auto count = [](const std::vector<std::string>& lines, const std::string& start) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  };
  EXPECT_EQ(count(seen["every file written"].intents, "written "), 5);
  EXPECT_EQ(count(seen["refusals among them"].intents, "refused "), 7);
  // b2.au holds what b.au would have held; only the sizes are compared.
  EXPECT_EQ(seen["existing files asked about, each answer"].files.at("b2.au").size(),
            seen["every file written"].files.at("b.au").size());
  EXPECT_EQ(seen["existing files asked about, each answer"].files.at("c.au"), "old c");
  EXPECT_THAT(seen["another name that a later file's output has"].results.back(),
              ::testing::EndsWith(std::to_string(static_cast<int>(Refusal::kSameOutput)) + " "));
  EXPECT_EQ(count(seen["outputs of the same name"].intents, "refused "), 2);
  EXPECT_EQ(count(seen["a stream and a file kept for its turn among them"].intents, "written "), 5);
  EXPECT_EQ(seen["no pending file beside one of them"].files.count("b-other.au"), 1u);
  // Two files fit; each of the others meets the access message.
  const Seen& full = seen["the disk fills up"];
  EXPECT_EQ(count(full.intents, "save failed "), 3);
  EXPECT_EQ(count(full.intents, "written "), 2);
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(count(seen["stop requested at file 3, yes"].intents, "written "), 2);
  EXPECT_EQ(seen["stop requested at file 3, yes"].exitCode, 1);
  EXPECT_EQ(count(seen["stop requested at file 3, no"].intents, "written "), 5);
  // A request during the last file is still asked about, and only once, though no file follows
  // that it could spare.
  EXPECT_EQ(count(seen["stop requested at file 5, yes"].intents, "stop? stop"), 1);
}

TEST(BatchOrder, FilesAfterTheCurrentOneAreConvertedAhead) {
  // At the second file's turn the third has been opened already: it is read
  // and converted side by side, not at its own turn.
  FakePlatform platform;
  FiveFiles(platform.files);
  WindowsHost host(platform.Calls(), false, UserTexts(Language::kJapanese));
  host.SetWindows(kProgressWindow, kProgressFrame);
  IntentLog log(host);
  bool openedAhead = false;
  log.before = [&](const std::string& line) {
    if (line != "file 2/3 b.wav") return;
    // Holds the run at the second file, so only a worker can open the third. It looks up to 1000
    // times, 10 ms apart, and goes on as soon as the opening is logged. A run that opened c.wav
    // only at its own turn would wait about ten seconds and then fail.
    for (int i = 0; i < 1000 && !openedAhead; ++i) {
      openedAhead = platform.files.Logged("open c.wav");
      if (!openedAhead) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  SomeThreads threads(2);
  ConvertFiles(RunPlatform{log, platform.files, threads}, RunSettings{0, 0, 1},
               Jobs({"a.wav", "b.wav", "c.wav"}));
  EXPECT_TRUE(openedAhead);
  // What was begun ahead is also finished and named once its turn comes.
  EXPECT_EQ(platform.files.files.count("c.au"), 1u);
}

TEST(BatchOrder, FewFilesAreAheadOfTheirTurnWhateverTheirNumber) {
  // Each file begun ahead holds a pending file until its turn: no more than
  // two for each processor, and the current one.
  for (const int processors : {1, 2, 3}) {
    FakePlatform platform;
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i) {
      paths.push_back(std::to_string(i) + ".wav");
      // Fourteen long files among 26 short ones: while a long one has its turn, the short ones
      // behind it are done quickly, which is when pending files would pile up without a limit.
      platform.files.files[paths.back()] = i % 3 == 0 ? kLong : kShort;
    }
    WindowsHost host(platform.Calls(), false, UserTexts(Language::kJapanese));
    host.SetWindows(kProgressWindow, kProgressFrame);
    SomeThreads threads(processors);
    const RunOutcome outcome =
        ConvertFiles(RunPlatform{host, platform.files, threads}, RunSettings{0, 0, 1}, Jobs(paths));
    EXPECT_TRUE(outcome.AllDone(paths.size())) << processors;
    // At most 3, 5 and 7 pending files at once for 1, 2 and 3 processors, although 40 files wait.
    EXPECT_LE(platform.files.mostPending, 2 * std::max(processors, 1) + 1) << processors;
    EXPECT_EQ(platform.files.pending, 0) << processors;
  }
}

}  // namespace
}  // namespace tobrino::testing
