/*
 * Runs whole conversions against a fake platform that keeps files in memory and logs each call as
 * text, then compares that log, the files left behind and the run's ending with what is expected.
 * A test fills in settings, input files, scripted answers and hooks first, because starting the
 * run carries it through to its end in one call. Hooks fire in the middle of that call and are the
 * way to raise an abort request or change a failure while the run is under way. Later tests
 * compare the standard output with a slow plain reference, and the last one puts a synthetic file
 * system under the run for inputs too long to hold in memory.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "conversion/frame_map.h"
#include "conversion/low_pass.h"
#include "conversion/run.h"
#include "conversion/wave_reader.h"
#include "tests/support/expected_texts.h"
#include "tests/support/fake_platform.h"
#include "tests/support/plain_reference.h"
#include "tests/support/wav_builder.h"

namespace tobrino::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// These are std::string objects so that a literal file name can stand before a suffix with +, as
// in "voice.au" + kExists.
const std::string kFinished = expected::kFinished;
const std::string kAbort = expected::kAbortQuestion;
const std::string kExists = expected::kExistsSuffix;
const std::string kAccess = expected::kAccessSuffix;

// One run together with its fake platform. The platform is declared before the run, so the run is
// destroyed first, while the platform still exists. The three zeros switch off the overwrite
// question, the finish message and the mixing to mono; a test turns on what it needs.
struct Conversion {
  FakePlatform platform;
  RunSettings settings{0, 0, 0};
  std::unique_ptr<WindowsRun> run;

  // Settings are handed over here, so a change made to them afterwards has no part in the run. The
  // run pointer is set before ConversionRun is called, which lets the hooks reach c.run while the
  // conversion is still going on.
  void Start(const std::string& path = "voice.wav") {
    run = std::make_unique<WindowsRun>(platform, settings);
    run->ConversionRun(path);
  }
  std::map<std::string, std::string>& files() { return platform.files.files; }
  std::vector<std::string> Bars() { return CallsStartingWith(platform.calls, "bar "); }
  std::vector<std::string> Boxes() { return CallsStartingWith(platform.calls, "box "); }
};

// A 16-bit mono WAV whose neighbouring frames differ, so that a skipped or repeated frame shows in
// the output. The ramp of 37 per frame wraps at 16 bits: frame 885 holds 32745, and frame 886
// holds 32782 - 65536 = -32754.
std::string Mono16(std::size_t frames, std::uint32_t rate = 8000) {
  WavFields s;
  s.rate = rate;
  std::vector<std::int16_t> values(frames);
  for (std::size_t i = 0; i < frames; ++i) values[i] = static_cast<std::int16_t>(i * 37);
  s.data = Samples16(values);
  return MakeWav(s);
}

// Builds the log lines of bars that start at 0,0 and are 25 high, so a test needs to state only
// the widths, in the order they are drawn.
std::vector<std::string> BarsAt(std::initializer_list<int> widths) {
  std::vector<std::string> out;
  for (int w : widths) out.push_back("bar 0,0," + std::to_string(w) + ",25");
  return out;
}

// The file an uninterrupted run with the same input writes.
std::string CleanOutput(const std::string& wav, RunSettings settings) {
  // A fresh conversion with no voice.au beforehand and the overwrite check off, so no question can
  // change the result. If the run wrote nothing, at() throws and the calling test fails rather
  // than comparing against an empty string.
  Conversion c;
  c.settings = settings;
  c.settings.WarnOverWrite = 0;
  c.files()["voice.wav"] = wav;
  c.Start();
  return c.files().at("voice.au");
}

TEST(ConversionRun, WritesTheAuFileBeside) {
  // 2 channels, 4 frames at 16000 Hz: 3 output frames, a 30-byte file.
  Conversion c;
  WavFields s;
  s.channels = 2;
  s.rate = 16000;
  s.data = Samples16({0, 0, 256, -256, 512, 256, 768, 0});
  c.files()["voice.wav"] = MakeWav(s);
  c.Start();
  // The six big-endian fields of the .au header: the magic, the offset of the samples (0x18 = 24),
  // their size (3 frames of 2 channels, 6 bytes), encoding 1 for µ-law, the rate (0x1F40 = 8000)
  // and the channels. Each literal is given its length 4 because it holds NUL bytes; without the
  // length the string would end at the first of them.
  const std::string expected = Bytes()
                                   .Text(".snd")
                                   .Append(std::string("\0\0\0\x18", 4))
                                   .Append(std::string("\0\0\0\x06", 4))
                                   .Append(std::string("\0\0\0\x01", 4))
                                   .Append(std::string("\0\0\x1F\x40", 4))
                                   .Append(std::string("\0\0\0\x02", 4))
                                   .str();
  // The count is asserted before the lookup because operator[] on a map would add an empty
  // voice.au if there were none.
  ASSERT_EQ(c.files().count("voice.au"), 1u);
  const std::string au = c.files()["voice.au"];
  ASSERT_EQ(au.size(), 30u);
  EXPECT_EQ(au.substr(0, 24), expected);
  // Output 0 is frame 0, output 1 frame 2, output 2 frame 3 through the copy;
  // the channels interleave.
  EXPECT_EQ(au.substr(24), std::string("\xFF\xFF\xE2\xEC\xDA\xFF", 6));
  EXPECT_EQ(c.run->ending, RunEnding::kFinished);
  EXPECT_EQ(c.platform.endCount, 1);
  EXPECT_EQ(c.platform.files.openSources, 0);  // the input is closed
}

TEST(ConversionRun, FinishedWithAndWithoutMessage) {
  for (const int message : {1, 0}) {
    Conversion c;
    c.settings.Message = message;
    c.files()["voice.wav"] = Mono16(100);
    c.Start();
    // The order of a finished run: the drawing surface is released and the progress window hidden
    // before the finish box appears, and "end" comes last whether or not there is a box.
    std::vector<std::string> expected = {"surface 0x200", "pause 100", "release 0x200 0x300",
                                         "hide 0x100"};
    if (message) expected.push_back(Box(0x0, kFinished));
    expected.push_back("end 0x100");
    EXPECT_THAT(WithoutBars(c.platform.calls), ElementsAreArray(expected)) << message;
    // The bar: 20 %, the milestone at frame 0, 80 %, 100 %, before the pause.
    EXPECT_THAT(c.Bars(), ElementsAreArray(BarsAt({57, 57, 231, 289})));
  }
}

// Loading takes the bar to 20 %, the frames share the next 60 %, and the steps after them go to 80
// % and 100 %. With 25000 frames the milestones are at 0, 10000 and 20000: frame 10000 gives 20 +
// 600000 / 25000 = 44 %, and 289 * 44 / 100 = 127; frame 20000 gives 68 % and 196. Both divisions
// drop the remainder, so 20 % of 289 is 57, not 58.
TEST(ConversionRun, ProgressWidthsMonoAndStereo) {
  Conversion mono;
  mono.files()["voice.wav"] = Mono16(25000);
  mono.Start();
  EXPECT_THAT(mono.Bars(), ElementsAreArray(BarsAt({57, 57, 127, 196, 231, 289})));
  EXPECT_EQ(mono.run->host.ProgressWidth.load(), 289);

  // Every channel is converted from one reading of each frame: the bar
  // follows the frames of all channels together, as for mono (it moved
  // through each channel's share in turn while each channel had a pass of
  // its own: 57; 57, 92, 127; 144, 179, 213; 231, 289).
  for (const std::uint16_t channels : {2, 6}) {
    Conversion multi;
    WavFields s;
    s.channels = channels;
    s.data = Samples16(std::vector<std::int16_t>(25000u * channels, 3));
    multi.files()["voice.wav"] = MakeWav(s);
    multi.Start();
    EXPECT_THAT(multi.Bars(), ElementsAreArray(BarsAt({57, 57, 127, 196, 231, 289}))) << channels;
  }
}

// The percentage is truncated before the width is computed from it, so the two roundings add up:
// frame 2147480000 of 2147483647 is 59.99 of the 60 shares, which gives 20 + 59 = 79 % and a width
// of 228, short of the 231 that stands for 80 %.
TEST(ConversionRun, MilestonesFollowAnyFrameWidth) {
  // 20 + (k * 60) / frames, then the width (right * percent) / 100.
  EXPECT_EQ(BarWidth(289, MilestonePercent(25000, 20000)), 196);
  EXPECT_EQ(BarWidth(289, MilestonePercent(25000, 10000)), 127);
  // Long inputs: the products pass 32 bits without overflow.
  EXPECT_EQ(BarWidth(289, MilestonePercent(2147483647, 2147480000)), 228);
  // Exactly half way: 20 + 30 = 50 %, and 144.5 is cut to 144. Neither the frame count nor the
  // product with 60 fits in 32 bits here.
  EXPECT_EQ(BarWidth(289, MilestonePercent(std::int64_t{1} << 37, (std::int64_t{1} << 36))), 144);
}

// The order matters to GDI: the previous pen and brush (0x91, 0x92) are selected back before the
// new ones are deleted, since an object must not be deleted while it is selected into a device
// context. Windows colour values keep blue in the highest of their three bytes, hence 0xFF0000 for
// the brush.
TEST(ConversionRun, DrawsTheBarWithBlackPenAndBlueBrush) {
  FakePlatform p;
  DrawProgressBar(p, kSurface, 0, 0, 57, 25);
  EXPECT_THAT(p.drawing,
              ElementsAre("pen 0 1 0x0", "select 0x300 0x11", "brush 0xFF0000", "select 0x300 0x22",
                          "rectangle 0x300 0,0,57,25", "select 0x300 0x91", "select 0x300 0x92",
                          "delete 0x11", "delete 0x22"));
}

TEST(ConversionRun, AbortAnsweredNoGivesTheSameFile) {
  const std::string wav = Mono16(25000, 22050);
  Conversion c;
  c.files()["voice.wav"] = wav;
  // Two requests while the bar is drawn at frame 10000: one question follows.
  c.platform.afterCall = [&](const std::string& call) {
    // Width 127 is the milestone of frame 10000 out of 25000. The request is a flag and not a
    // counter, so setting it twice before the loop looks at it still leads to one question.
    if (call == "bar 0,0,127,25") {
      c.run->stopRequested.store(true);
      c.run->stopRequested.store(true);
    }
  };
  c.platform.answers = {box::kIdNo};
  c.Start();
  EXPECT_THAT(WithoutBars(c.platform.calls),
              ElementsAre("surface 0x200", Box(0x4, kAbort), "pause 100", "release 0x200 0x300",
                          "hide 0x100", "end 0x100"));
  // The question comes after the milestone of frame 10000 and before the next.
  const auto& calls = c.platform.calls;
  // The bars were filtered out of the comparison before this, so the place of the question among
  // them is checked here in the full log, by its two neighbours.
  const auto question = std::find(calls.begin(), calls.end(), Box(0x4, kAbort));
  EXPECT_EQ(*(question - 1), "bar 0,0,127,25");
  EXPECT_EQ(*(question + 1), "bar 0,0,196,25");
  // After the answer No the loop has to go on where it stood: a lost or repeated frame would make
  // the file differ from that of an undisturbed run. The flag must be cleared as well, or the next
  // milestone would ask again.
  EXPECT_EQ(c.files().at("voice.au"), CleanOutput(wav, c.settings));
  EXPECT_FALSE(c.run->stopRequested.load());
}

TEST(ConversionRun, AbortAnsweredYesWritesNothing) {
  Conversion c;
  // Both boxes are switched on to show that an aborted run reaches neither of them: the log holds
  // the abort question alone.
  c.settings.Message = 1;
  c.settings.WarnOverWrite = 1;
  c.files()["voice.wav"] = Mono16(25000);
  c.platform.afterCall = [&](const std::string& call) {
    if (call == "bar 0,0,127,25") c.run->stopRequested.store(true);
  };
  c.platform.answers = {box::kIdYes};
  c.Start();
  // A run that ends without a file sends "end" before it releases the surface, and neither pauses
  // nor hides the window. That is the reverse of a finished run, where "end" comes after the
  // release. The cancelled Save As dialogs in other tests expect this same order.
  EXPECT_THAT(WithoutBars(c.platform.calls),
              ElementsAre("surface 0x200", Box(0x4, kAbort), "end 0x100", "release 0x200 0x300"));
  EXPECT_EQ(c.files().size(), 1u);  // only the WAV file: nothing created
  EXPECT_THAT(CallsStartingWith(c.platform.files.log, "place"), IsEmpty());
  EXPECT_EQ(c.platform.files.pending, 0);  // the file it was writing is gone
  EXPECT_EQ(c.run->ending, RunEnding::kAborted);
  EXPECT_EQ(c.platform.endCount, 1);
}

TEST(ConversionRun, AbortDuringLoadingIsAskedAfterTheFirstFrame) {
  Conversion c;
  c.files()["voice.wav"] = Mono16(100);
  // The request comes in as the input is opened, before there is a loop to notice it. The flag has
  // to survive loading and is answered at frame 0, ahead of that milestone's bar. The bars on both
  // sides of the question have the same width of 57, so their positions in the log are what tells
  // them apart.
  c.platform.files.onOpen = [&] { c.run->stopRequested.store(true); };
  c.platform.answers = {box::kIdNo};
  c.Start();
  const auto& calls = c.platform.calls;
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[1], "bar 0,0,57,25");  // 20 %
  EXPECT_EQ(calls[2], Box(0x4, kAbort));
  EXPECT_EQ(calls[3], "bar 0,0,57,25");  // the milestone at frame 0
}

TEST(ConversionRun, AbortRequestWhileSavingChangesNothing) {
  Conversion c;
  c.settings.WarnOverWrite = 1;
  c.settings.Message = 1;
  c.files()["voice.wav"] = Mono16(100);
  c.files()["voice.au"] = "old";
  c.platform.afterCall = [&](const std::string& call) {
    // rfind with position 0 can match at the start of the string only, so this is a prefix test.
    // The flag is raised at the overwrite question and again at the finish box; by then the frames
    // are converted, so no abort question may follow and the run still counts as finished.
    if (call.rfind("box ", 0) == 0) c.run->stopRequested.store(true);
  };
  c.platform.answers = {box::kIdYes};
  c.Start();
  EXPECT_THAT(c.Boxes(), ElementsAre(Box(0x33, "voice.au" + kExists), Box(0x0, kFinished)));
  EXPECT_EQ(c.run->ending, RunEnding::kFinished);
  EXPECT_NE(c.files().at("voice.au"), "old");
}

TEST(ConversionRun, OverwriteQuestion) {
  const std::string wav = Mono16(100);
  const RunSettings flags{1, 1, 0};
  // The expected bytes come from a run with the same settings but without the question, so each
  // branch below can tell a complete new file from the old one or a mixture of the two.
  const std::string clean = CleanOutput(wav, flags);

  {  // Yes replaces the file.
    Conversion c;
    c.settings = flags;
    c.files()["voice.wav"] = wav;
    c.files()["voice.au"] = "old";
    c.platform.answers = {box::kIdYes};
    c.Start();
    EXPECT_THAT(c.Boxes(), ElementsAre(Box(0x33, "voice.au" + kExists), Box(0x0, kFinished)));
    EXPECT_EQ(c.files().at("voice.au"), clean);
  }
  {  // No offers Save As with the current name; the chosen name is written.
    Conversion c;
    c.settings = flags;
    c.files()["voice.wav"] = wav;
    c.files()["voice.au"] = "old";
    c.platform.answers = {box::kIdNo};
    c.platform.saveNames = {std::string("other.au")};
    c.Start();
    EXPECT_THAT(WithoutBars(c.platform.calls),
                ElementsAre("surface 0x200", Box(0x33, "voice.au" + kExists),
                            "saveas owner=0x100 name=voice.au", "pause 100", "release 0x200 0x300",
                            "hide 0x100", Box(0x0, kFinished), "end 0x100"));
    EXPECT_EQ(c.files().at("voice.au"), "old");
    EXPECT_EQ(c.files().at("other.au"), clean);
    // The chosen name gets no check of its own, and is written in one step.
    EXPECT_THAT(CallsStartingWith(c.platform.files.log, "exists"), ElementsAre("exists voice.au"));
    EXPECT_THAT(CallsStartingWith(c.platform.files.log, "place"), ElementsAre("place other.au"));
  }
  {  // No, then the dialog cancelled: nothing written, no finish message.
    Conversion c;
    c.settings = flags;
    c.files()["voice.wav"] = wav;
    c.files()["voice.au"] = "old";
    c.platform.answers = {box::kIdNo};
    c.platform.saveNames = {std::nullopt};
    c.Start();
    EXPECT_THAT(
        WithoutBars(c.platform.calls),
        ElementsAre("surface 0x200", Box(0x33, "voice.au" + kExists),
                    "saveas owner=0x100 name=voice.au", "end 0x100", "release 0x200 0x300"));
    EXPECT_EQ(c.files().at("voice.au"), "old");
    EXPECT_EQ(c.run->ending, RunEnding::kCancelled);
  }
  // An answer that is neither Yes nor No must count as Cancel. Treating 0 as Yes would replace the
  // user's file without consent, and treating it as No would open a Save As dialog that nobody
  // asked for.
  for (const int answer : {box::kIdCancel, 0}) {  // Cancel, or the box closed otherwise
    Conversion c;
    c.settings = flags;
    c.files()["voice.wav"] = wav;
    c.files()["voice.au"] = "old";
    c.platform.answers = {answer};
    c.Start();
    EXPECT_THAT(WithoutBars(c.platform.calls),
                ElementsAre("surface 0x200", Box(0x33, "voice.au" + kExists), "end 0x100",
                            "release 0x200 0x300"));
    EXPECT_EQ(c.files().at("voice.au"), "old");
    EXPECT_EQ(c.files().size(), 2u);
    EXPECT_EQ(c.platform.endCount, 1);
  }
}

// The two conditions are tested apart: first the check is on with no file to replace, then a file
// is there with the check off. In the second case "old" is replaced silently, and the result must
// equal the first run's file byte for byte.
TEST(ConversionRun, NoQuestionWithoutAnExistingFileOrWithTheCheckOff) {
  Conversion fresh;
  fresh.settings.WarnOverWrite = 1;
  fresh.files()["voice.wav"] = Mono16(100);
  fresh.Start();
  EXPECT_THAT(fresh.Boxes(), IsEmpty());
  EXPECT_EQ(fresh.files().count("voice.au"), 1u);

  Conversion off;
  off.files()["voice.wav"] = Mono16(100);
  off.files()["voice.au"] = "old";
  off.Start();
  EXPECT_THAT(off.Boxes(), IsEmpty());
  EXPECT_EQ(off.files().at("voice.au"), fresh.files().at("voice.au"));
}

// The dialog's own overwrite prompt matters because the run makes no check of its own on the name
// chosen there. The capacity of 1024 leaves room for a name of 1023 bytes and its terminating NUL,
// the same limit that the run applies to output names. The flags add up as 2 + 4 + 8 = 0xE.
TEST(ConversionRun, SaveAsDialogSettings) {
  Conversion c;
  c.settings.WarnOverWrite = 1;
  c.files()["voice.wav"] = Mono16(10);
  c.files()["voice.au"] = "old";
  c.platform.answers = {box::kIdNo};
  c.Start();
  ASSERT_EQ(c.platform.saveRequests.size(), 1u);
  const SaveAsRequest& r = c.platform.saveRequests[0];
  EXPECT_EQ(r.owner, kProgressWindow);
  EXPECT_EQ(c.platform.saveFilters[0], "au format(*.au)|*.au|");
  EXPECT_EQ(r.filterIndex, 1u);
  EXPECT_EQ(r.fileCapacity, 1024u);
  EXPECT_STREQ(r.title, expected::kSaveAsTitle);
  // OFN_OVERWRITEPROMPT, OFN_HIDEREADONLY and OFN_NOCHANGEDIR.
  EXPECT_EQ(r.flags, 0xEu);
  EXPECT_STREQ(r.defaultExtension, "au");
}

TEST(ConversionRun, FolderWithoutRightsReportsAccessWithoutAskingAboutAFile) {
  // Nothing is there to be replaced: no question about an existing file.
  Conversion c;
  c.settings.WarnOverWrite = 1;
  c.files()["voice.wav"] = Mono16(10);
  c.platform.files.noCreate.insert("voice.au");
  c.platform.saveNames = {std::nullopt};
  c.Start();
  EXPECT_THAT(c.Boxes(), ElementsAre(Box(0x30, "voice.au" + kAccess)));
  EXPECT_EQ(c.files().size(), 1u);
  EXPECT_EQ(c.run->ending, RunEnding::kCancelled);
}

// Each refusal leads to a new dialog that proposes the name which has just failed: first voice.au,
// then locked.au, until free.au can be written. The overwrite check is off, so the existing
// voice.au brings up the access message and no question.
TEST(ConversionRun, AccessFailureOffersSaveAsUntilANameWorks) {
  Conversion c;
  c.files()["voice.wav"] = Mono16(10);
  c.files()["voice.au"] = "read-only";
  c.files()["locked.au"] = "held open";
  c.platform.files.writeLocked = {"voice.au", "locked.au"};
  c.platform.saveNames = {std::string("locked.au"), std::string("free.au")};
  c.Start();
  EXPECT_THAT(WithoutBars(c.platform.calls),
              ElementsAre("surface 0x200", Box(0x30, "voice.au" + kAccess),
                          "saveas owner=0x100 name=voice.au", Box(0x30, "locked.au" + kAccess),
                          "saveas owner=0x100 name=locked.au", "pause 100", "release 0x200 0x300",
                          "hide 0x100", "end 0x100"));
  EXPECT_EQ(c.files().at("voice.au"), "read-only");
  EXPECT_EQ(c.files().at("locked.au"), "held open");
  EXPECT_EQ(c.files().at("free.au").substr(0, 4), ".snd");
}

TEST(ConversionRun, ANameThatCannotBeWrittenIsLeftEmpty) {
  // voice.au cannot be opened for writing: nothing is left under it, after
  // another name or none.
  Conversion c;
  c.settings.WarnOverWrite = 1;
  c.files()["voice.wav"] = Mono16(10);
  c.platform.files.writeLocked.insert("voice.au");
  c.platform.saveNames = {std::string("other.au")};
  c.Start();
  EXPECT_EQ(c.files().count("voice.au"), 0u);
  EXPECT_EQ(c.files().count("other.au"), 1u);

  Conversion cancelled;
  cancelled.settings.WarnOverWrite = 1;
  cancelled.files()["voice.wav"] = Mono16(10);
  cancelled.platform.files.writeLocked.insert("voice.au");
  cancelled.platform.saveNames = {std::nullopt};
  cancelled.Start();
  EXPECT_EQ(cancelled.files().size(), 1u);
}

TEST(ConversionRun, FailedWriteLeavesNoFileAndIsNotAFinish) {
  // A full disk after 0, 10 and 30 bytes (header, inside the header, inside
  // the samples), and a close that fails.
  for (const int space : {0, 10, 30, -1}) {
    // The whole file would be 24 bytes of header and 101 of samples. A limit of 30 therefore lets
    // through the header and 6 sample bytes, while with the failing close all 125 bytes are
    // accepted and the error comes at the very end. Until the close has succeeded the run must not
    // report a finish, even with the finish message switched on.
    Conversion c;
    c.settings.Message = 1;
    c.files()["voice.wav"] = Mono16(100);
    if (space >= 0) {
      c.platform.files.diskSpace = static_cast<std::size_t>(space);
    } else {
      c.platform.files.failClose = true;
    }
    c.platform.saveNames = {std::nullopt};
    c.Start();
    EXPECT_THAT(WithoutBars(c.platform.calls),
                ElementsAre("surface 0x200", Box(0x30, "voice.au" + kAccess),
                            "saveas owner=0x100 name=voice.au", "end 0x100", "release 0x200 0x300"))
        << space;
    EXPECT_EQ(c.files().size(), 1u) << space;
    EXPECT_EQ(c.run->ending, RunEnding::kCancelled);
  }
}

TEST(ConversionRun, FailedWriteThenAnotherNameWrites) {
  Conversion c;
  c.files()["voice.wav"] = Mono16(100);
  c.platform.files.failClose = true;
  c.platform.saveNames = {std::string("elsewhere.au")};
  c.platform.afterCall = [&](const std::string& call) {
    // The close fails for the first name only: the failure is lifted as the dialog opens, after
    // the attempt on voice.au is over. The second name must then get the complete file of 24 + 101
    // bytes.
    if (call.rfind("saveas", 0) == 0) c.platform.files.failClose = false;
  };
  c.Start();
  EXPECT_EQ(c.files().count("voice.au"), 0u);
  EXPECT_EQ(c.files().at("elsewhere.au").size(), 24u + 101u);
  EXPECT_EQ(c.run->ending, RunEnding::kFinished);
}

TEST(ConversionRun, FailedWriteOverTheUsersFileKeepsIt) {
  // The user agreed to replace voice.au; the disk fills up while writing. The
  // file was the user's before the run, so it is not removed.
  Conversion c;
  c.settings.WarnOverWrite = 1;
  c.files()["voice.wav"] = Mono16(100);
  c.files()["voice.au"] = "old";
  // Enough for the header and 6 sample bytes, so a run that wrote straight into voice.au would
  // have destroyed "old" before it noticed the full disk.
  c.platform.files.diskSpace = 30;
  c.platform.answers = {box::kIdYes};
  c.platform.saveNames = {std::nullopt};
  c.Start();
  EXPECT_EQ(c.files().count("voice.au"), 1u);
  EXPECT_EQ(c.files().at("voice.au"), "old");
}

TEST(ConversionRun, RefusesWhatCannotBeConverted) {
  // The limit applies to the output name: 1021 bytes and ".au" make 1024, one too many, while the
  // 1020 used at the end of this test make 1023 and pass. The input's own name is a byte longer
  // than the output's and is accepted in that last case.
  const std::string longStem(1021, 'n');
  const struct {
    const char* what;
    std::string path;
    std::string wav;
    std::string message;
  } cases[] = {
      {"rate 0", "voice.wav",
       [] {
         WavFields s;
         s.rate = 0;
         s.data = Samples16({1});
         return MakeWav(s);
       }(),
       expected::kUnsupported},
      {"negative rate", "voice.wav",
       [] {
         WavFields s;
         // The rate is taken as a signed 32-bit number, which makes this value -2147483648.
         s.rate = 0x80000000;
         s.data = Samples16({1});
         return MakeWav(s);
       }(),
       expected::kUnsupported},
      {"output over 2^31 - 1 bytes", "voice.wav",
       [] {
         WavFields s;
         // At 1 Hz each input frame stands for 8000 output frames, so 300000 frames would need
         // about 2.4 * 10^9 bytes, above the limit of 2147483647. The input itself stays small
         // enough for a test.
         s.rate = 1;
         s.bits = 8;
         s.data = std::string(300000, '\x80');
         return MakeWav(s);
       }(),
       expected::kOutOfMemory},
      {"output name over 1023 bytes", longStem + ".wav", Mono16(10),
       longStem + ".wav" + expected::kNameTooLongSuffix},
  };
  for (const auto& c : cases) {
    Conversion conversion;
    conversion.files()[c.path] = c.wav;
    conversion.Start(c.path);
    // The full log is compared here, bars included. A refusal comes before any drawing surface is
    // taken, so there is nothing to release and "end" directly follows the message.
    EXPECT_THAT(conversion.platform.calls, ElementsAre(Box(0x30, c.message), "end 0x100"))
        << c.what;
    EXPECT_EQ(conversion.files().size(), 1u) << c.what;
    EXPECT_EQ(conversion.run->ending, RunEnding::kRefused) << c.what;
  }
  // 1023 bytes still fit.
  Conversion fits;
  const std::string path = std::string(1020, 'n') + ".wav";
  fits.files()[path] = Mono16(10);
  fits.Start(path);
  EXPECT_EQ(fits.files().count(std::string(1020, 'n') + ".au"), 1u);
}

// The standard output takes rates up to kMaxStandardRate: above it each
// output's filter is so wide that the file would take long to convert. The
// default output takes any rate.
TEST(ConversionRun, TheStandardOutputRefusesRatesAboveItsHighest) {
  const struct {
    std::uint32_t rate;
    bool standard;
    bool refused;
  } cases[] = {
      {kMaxStandardRate, true, false},
      {kMaxStandardRate + 1u, true, true},
      {0x7FFFFFFF, true, true},
      {0x7FFFFFFF, false, false},
  };
  for (const auto& c : cases) {
    Conversion conversion;
    conversion.settings.StandardMuLaw = c.standard;
    conversion.files()["voice.wav"] = Mono16(300, c.rate);
    conversion.Start();
    const std::string what = std::to_string(c.rate) + (c.standard ? " Hz, standard" : " Hz");
    if (c.refused) {
      EXPECT_THAT(conversion.platform.calls,
                  ElementsAre(Box(0x30, expected::kUnsupported), "end 0x100"))
          << what;
      EXPECT_EQ(conversion.run->ending, RunEnding::kRefused) << what;
      EXPECT_EQ(conversion.files().size(), 1u) << what;
    } else {
      EXPECT_EQ(conversion.run->ending, RunEnding::kFinished) << what;
      // One sample byte is expected from 300 frames. At 0x7FFFFFFF Hz one output step spans about
      // 268435 input frames, so the first output is the only one.
      EXPECT_EQ(conversion.files().at("voice.au").size(), 24u + 1u) << what;
    }
  }
}

// With StandardMuLaw on, everything but the sample bytes and their number is
// as without it: the calls on the platform (bars, boxes, their order), the
// header but for its data size. The standard output has the input's own
// length, where the default one, when the input is a whole number of output
// frames long, has one frame more.
TEST(ConversionRun, StandardMuLawChangesOnlyTheSampleBytes) {
  // A stereo signal that keeps changing, with v between -25000 and 24999. The index counts samples
  // of both channels together, so left and right differ and a swap would show. 8-bit WAV samples
  // are unsigned around 128 and come out between 31 and 225; 16-bit ones are written low byte
  // first.
  auto stereo = [](std::uint32_t rate, std::uint16_t bits, std::size_t frames) {
    WavFields s;
    s.channels = 2;
    s.rate = rate;
    s.bits = bits;
    for (std::size_t i = 0; i < frames * 2; ++i) {
      const int v = static_cast<int>((i * 7919) % 50000) - 25000;
      if (bits == 8) {
        s.data += static_cast<char>(128 + v / 256);
      } else {
        s.data += static_cast<char>(v & 0xFF);
        s.data += static_cast<char>((v >> 8) & 0xFF);
      }
    }
    return MakeWav(s);
  };
  const struct {
    const char* what;
    std::string wav;
    RunSettings settings;
    // A width of 127 belongs to the milestone of frame 10000 when there are 25000 frames, so a row
    // that uses it must have that length.
    int abortAtBar;  // the bar after which an abort request is made; 0: none
    int answer;
  } cases[] = {
      {"mono 22050 Hz with the finish message", Mono16(25000, 22050), {0, 1, 1}, 0, 0},
      {"stereo kept 44100 Hz", stereo(44100, 16, 30000), {0, 0, 0}, 0, 0},
      {"stereo mixed 8-bit 11025 Hz", stereo(11025, 8, 21000), {0, 1, 1}, 0, 0},
      {"an abort answered No", Mono16(25000, 48000), {0, 1, 1}, 127, box::kIdNo},
      {"an abort answered Yes", Mono16(25000, 48000), {1, 1, 1}, 127, box::kIdYes},
      {"upsampling from 6000 Hz", Mono16(9000, 6000), {0, 0, 1}, 0, 0},
  };
  for (const auto& c : cases) {
    Conversion runs[2];
    for (int standard = 0; standard < 2; ++standard) {
      Conversion& r = runs[standard];
      r.settings = c.settings;
      // The three values in a row's braces cover the overwrite check, the finish message and the
      // mixing, so this setting is given separately. It is the one difference between the pair:
      // runs[0] is the default output and runs[1] the standard one.
      r.settings.StandardMuLaw = standard != 0;
      r.files()["voice.wav"] = c.wav;
      if (c.abortAtBar != 0) {
        r.platform.afterCall = [&r, &c](const std::string& call) {
          if (call == "bar 0,0," + std::to_string(c.abortAtBar) + ",25")
            r.run->stopRequested.store(true);
        };
        r.platform.answers = {c.answer};
      }
      r.Start();
    }
    EXPECT_EQ(runs[1].platform.calls, runs[0].platform.calls) << c.what;
    if (c.abortAtBar != 0) {
      EXPECT_THAT(runs[1].Boxes(), ::testing::Contains(Box(0x4, kAbort))) << c.what;
    }
    EXPECT_EQ(runs[1].run->ending, runs[0].run->ending) << c.what;
    EXPECT_EQ(runs[1].files().size(), runs[0].files().size()) << c.what;
    // After an abort answered Yes there is no voice.au on either side, so the comparison of
    // headers and samples below does not apply to that row.
    if (c.answer == box::kIdYes) {
      EXPECT_EQ(runs[1].files().count("voice.au"), 0u) << c.what;
      continue;
    }
    const std::string plainAu = runs[0].files().at("voice.au");
    const std::string au = runs[1].files().at("voice.au");
    // The standard output mixes 8-bit samples in 16-bit steps.
    const PlainWave wave = ReadPlainWave(reinterpret_cast<const std::uint8_t*>(c.wav.data()),
                                         c.wav.size(), c.settings.ConvertToMono > 0, true);
    const std::int64_t frames = PlainStandardOutputFrames(wave.frames, wave.rate);
    ASSERT_EQ(au.size(), 24 + static_cast<std::size_t>(frames * wave.channels)) << c.what;
    // The header is compared in pieces around its data size: bytes 0 to 7 are the magic and the
    // offset, 8 to 11 the size, which may differ between the two outputs, and 12 to 23 the
    // encoding, rate and channels.
    EXPECT_EQ(au.substr(0, 8), plainAu.substr(0, 8)) << c.what;
    EXPECT_EQ(BigEndian32(au, 8), frames * wave.channels) << c.what;
    EXPECT_EQ(au.substr(12, 12), plainAu.substr(12, 12)) << c.what;
    LowPass lowPass(wave.rate);
    lowPass.Prepare();
    const std::vector<std::uint8_t> bytes = PlainStandardOutput(
        wave.values, wave.frames, wave.channels, wave.rate, wave.bits == 16, lowPass);
    EXPECT_EQ(au.substr(24), std::string(bytes.begin(), bytes.end())) << c.what;
    // Without this, a setting that had no effect at all could go unnoticed wherever the two
    // outputs have the same length.
    EXPECT_NE(au.substr(24), plainAu.substr(24)) << c.what;
  }
}

// The standard output gives the input's own length, and at 8000 Hz, where
// nothing above 4 kHz can be there to fold back, it filters nothing: each
// sample coded, a µ-law file's bytes as they stand.
TEST(ConversionRun, TheStandardOutputHasTheInputsLengthAndAt8000HzCodesEachSample) {
  std::string everyByte;
  // As 7 has no factor in common with 256, each run of 256 steps passes through every byte value
  // once. For µ-law input this includes 0x7F and 0xFF, which both decode to zero: decoding and
  // coding again would merge them, so only a true copy of the bytes passes. The 768 bytes are 192
  // frames of 16-bit stereo, 384 of 8-bit stereo or 768 of 8-bit mono.
  for (int i = 0; i < 3 * 256; ++i) everyByte += static_cast<char>((i * 7) % 256);
  auto wav = [](std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                std::string data) {
    WavFields s;
    s.formatTag = tag;
    s.channels = channels;
    s.rate = rate;
    s.bits = bits;
    s.data = std::move(data);
    return MakeWav(s);
  };
  const struct {
    const char* what;
    std::string wav;
    bool mono;
    std::size_t standardSamples, defaultSamples;
  } cases[] = {
      {"1.5 s of 44.1 kHz 16-bit mono", Mono16(66150, 44100), false, 12000, 12001},
      {"1.5 s of 8 kHz 16-bit mono", Mono16(12000, 8000), false, 12000, 12001},
      {"8 kHz 16-bit stereo kept", wav(1, 2, 8000, 16, everyByte), false, 2 * 192, 2 * 193},
      {"8 kHz 16-bit stereo mixed", wav(1, 2, 8000, 16, everyByte), true, 192, 193},
      {"8 kHz 8-bit mono", wav(1, 1, 8000, 8, everyByte), false, 768, 769},
      {"8 kHz µ-law mono", wav(7, 1, 8000, 8, everyByte), false, 768, 769},
      {"8 kHz µ-law stereo kept", wav(7, 2, 8000, 8, everyByte), false, 768, 770},
      {"8 kHz µ-law stereo mixed", wav(7, 2, 8000, 8, everyByte), true, 384, 385},
      {"8 kHz A-law mono", wav(6, 1, 8000, 8, everyByte), false, 768, 769},
  };
  for (const auto& c : cases) {
    std::string written[2];
    for (const bool standard : {false, true}) {
      Conversion r;
      r.settings = RunSettings{0, 0, c.mono};
      r.settings.StandardMuLaw = standard;
      r.files()["voice.wav"] = c.wav;
      r.Start();
      ASSERT_EQ(r.run->ending, RunEnding::kFinished) << c.what;
      written[standard] = r.files().at("voice.au");
    }
    EXPECT_EQ(written[0].size(), 24 + c.defaultSamples) << c.what;
    ASSERT_EQ(written[1].size(), 24 + c.standardSamples) << c.what;
    EXPECT_EQ(BigEndian32(written[1], 8), c.standardSamples) << c.what;
    const PlainWave wave = ReadPlainWave(reinterpret_cast<const std::uint8_t*>(c.wav.data()),
                                         c.wav.size(), c.mono, true);
    // At other rates the low-pass filter takes part and a sample cannot be predicted from one
    // input value, so for the 44.1 kHz row the lengths alone are checked.
    if (wave.rate != 8000) continue;
    std::string expected;
    for (std::size_t i = 0; i < c.standardSamples; ++i) {
      // The reference carries µ-law bytes where the input's own bytes can pass through. Where it
      // has none, as for linear input or mixed channels, the expected byte is the coded sample
      // value.
      expected +=
          static_cast<char>(!wave.muLaw.empty() ? wave.muLaw[i] : TableMuLaw(wave.values[i]));
    }
    EXPECT_TRUE(written[1].substr(24) == expected) << c.what;
    if (!wave.muLaw.empty()) {
      // Compares with the input data itself, so that an error in the reference reader could not
      // hide one in the run.
      EXPECT_TRUE(written[1].substr(24) == everyByte) << c.what;
    }
  }
}

// Only the last four characters count, and ".au" is appended in lower case whatever the case of
// the input. A name shorter than the suffix stays whole, ".wav" alone leaves an empty stem, and a
// trailing space means that ".wav" is no longer at the end. In the last row the byte 0x5C has the
// value of a backslash and must come through unchanged.
TEST(OutputPath, DropsAFinalWavInAnyCase) {
  const struct {
    const char* wav;
    const char* au;
  } cases[] = {{"C:\\rec\\voice.WAV", "C:\\rec\\voice.au"},
               {"voice.Wav", "voice.au"},
               {"voice.wave", "voice.wave.au"},
               {"voice", "voice.au"},
               {"ab", "ab.au"},
               {".wav", ".au"},
               {"x.wav ", "x.wav .au"},
               {"wav", "wav.au"},
               {"\x83\x5C.wav", "\x83\x5C.au"}};
  for (const auto& c : cases) EXPECT_EQ(OutputPathFor(c.wav), c.au) << c.wav;
}

}  // namespace
}  // namespace tobrino::testing

namespace tobrino::testing {
namespace {

// A file of `size` bytes whose first bytes are `head` and the rest zeros,
// without holding them: a file longer than the channel loop takes.
class HugeFiles final : public FileSystem {
 public:
  // The size is that of the whole file, head included, so a caller adds the head's length to that
  // of the zeros.
  HugeFiles(std::string head, std::int64_t size) : head_(std::move(head)), size_(size) {}
  std::unique_ptr<ByteSource> OpenForReading(const char*, OpenFailure& failure) override {
    failure = OpenFailure{};
    ++opened;
    // Each source refers back to this object for the head, the size and the counter, so the
    // HugeFiles object must outlive the sources it hands out.
    return std::make_unique<Source>(*this);
  }
  std::optional<std::string> Existing(const char*, Naming) override { return std::nullopt; }
  std::optional<FileIdentity> IdentityOf(const char*) override { return std::nullopt; }
  // Hands out no file and just counts the request, which lets a test prove that a refused run
  // never got as far as creating its output.
  std::unique_ptr<PendingFile> NewFileFor(const char*, Naming, std::string&) override {
    ++created;
    return nullptr;
  }

  int opened = 0;
  int created = 0;
  std::int64_t sampleReads = 0;  // reads past the header

 private:
  class Source final : public ByteSource {
   public:
    explicit Source(HugeFiles& files) : files_(files) {}
    std::int64_t Read(void* into, std::size_t bytes) override {
      // Goes through ReadAt so that sequential reads are counted and cut off at the end in the
      // same way. The position moves by what was delivered, not by what was asked for.
      const std::int64_t got = ReadAt(position_, into, bytes);
      if (got > 0) position_ += got;
      return got;
    }
    bool Move(std::int64_t distance) override {
      position_ += distance;
      return position_ >= 0;
    }
    std::int64_t Position() override { return position_; }
    std::int64_t Size() override { return files_.size_; }
    std::int64_t ReadAt(std::int64_t offset, void* into, std::size_t bytes) override {
      const auto head = static_cast<std::int64_t>(files_.head_.size());
      // Judged by where a read starts: one that begins inside the head and runs on into the zeros
      // does not count, so reading the header in larger blocks is still allowed.
      if (offset >= head) ++files_.sampleReads;
      // Cuts the read at the end of the file. With a size of 100, asking for 64 bytes at offset 90
      // gives 10, and at offset 120 the inner maximum turns -20 into 0 instead of a negative
      // count.
      const std::int64_t n = std::min<std::int64_t>(
          static_cast<std::int64_t>(bytes), std::max<std::int64_t>(0, files_.size_ - offset));
      auto* out = static_cast<char*>(into);
      for (std::int64_t i = 0; i < n; ++i) {
        out[i] = offset + i < head ? files_.head_[static_cast<std::size_t>(offset + i)] : '\0';
      }
      return n;
    }

   private:
    HugeFiles& files_;
    std::int64_t position_ = 0;
  };

  std::string head_;
  std::int64_t size_;
};

TEST(ConversionRun, AnInputLongerThanTheLoopTakesIsRefusedBeforeAnythingIsRead) {
  // 8-bit mono at 2^31 - 1 Hz: a few outputs, but more frames than the exact
  // frame rule covers (2^37 and more).
  const struct {
    std::int64_t frames;
    bool refused;
  } cases[] = {{kMaxInputFrames, false}, {kMaxInputFrames + 1, true}};
  for (const auto& c : cases) {
    WavFields s;
    // A length beyond 32 bits needs the RF64 form: the true data size stands in the ds64 chunk,
    // and the ordinary size field holds 0xFFFFFFFF to point there. At 8 bits mono a frame is one
    // byte, so the frame count serves as the byte count too.
    s.riffId = "RF64";
    s.chunksFirst = Ds64Chunk(static_cast<std::uint64_t>(c.frames));
    s.bits = 8;
    s.rate = 2147483647;
    s.dataSize = 0xFFFFFFFF;
    const std::string head = MakeWav(s);
    HugeFiles files(head, static_cast<std::int64_t>(head.size()) + c.frames);
    FakePlatform host;
    if (c.refused) {
      // The refused length can go through a whole run, since it ends before any sample is read.
      // The accepted length is only loaded, because a full run would work its way through more
      // than 10^11 frames.
      WindowsRun run(host, RunSettings{0, 0, 0}, &files);
      run.ConversionRun("long.wav");
      EXPECT_THAT(host.calls, ElementsAre(Box(0x30, expected::kOutOfMemory), "end 0x100"));
      EXPECT_EQ(run.ending, RunEnding::kRefused);
      EXPECT_EQ(files.sampleReads, 0);
      EXPECT_EQ(files.created, 0);
    } else {
      // The longest input the loop takes loads; its frames would be read.
      const WaveInput wave = LoadWave(files, "long.wav", false);
      ASSERT_EQ(wave.refusal, Refusal::kNone);
      EXPECT_EQ(wave.layout.frames, kMaxInputFrames);
    }
  }
}

}  // namespace
}  // namespace tobrino::testing
