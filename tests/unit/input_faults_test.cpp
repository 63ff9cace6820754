// Inputs that fail or fall short: a read that fails refuses the file, with
// the system's reason, from a file or a stream, in its header or in its
// samples; a file that ends before its data does is converted to its last
// whole frame and told how much was missing; a format that is not read says
// which of its fields stands in the way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "conversion/run.h"
#include "conversion/wave_reader.h"
#include "tests/support/expected_texts.h"
#include "tests/support/fake_platform.h"
#include "tests/support/wav_builder.h"

namespace tobrino::testing {
namespace {

using ::testing::ElementsAre;

constexpr char kReason[] = "Input/output error";

std::string Noise(std::uint16_t channels, std::uint32_t rate, std::size_t frames) {
  WavFields s;
  s.channels = channels;
  s.rate = rate;
  s.data.resize(frames * channels * 2);
  std::uint32_t x = 7;
  for (char& b : s.data) {
    x = x * 1103515245u + 12345u;
    b = static_cast<char>(x >> 23);
  }
  return MakeWav(s);
}

struct FaultRun {
  FakePlatform platform;
  std::unique_ptr<WindowsRun> run;

  // Converts `wav` as in.wav, a stream where `stream` says so, its reads
  // failing from byte `failAt` on where it is set.
  FaultRun(const std::string& wav, bool stream, std::optional<std::size_t> failAt = std::nullopt,
           RunSettings settings = RunSettings{0, 0, 1}) {
    platform.files.files["in.wav"] = wav;
    platform.files.reason = kReason;
    if (stream) platform.files.streams.insert("in.wav");
    if (failAt) platform.files.failReadsAt["in.wav"] = *failAt;
    run = std::make_unique<WindowsRun>(platform, settings);
    run->ConversionRun("in.wav");
  }
  const FileResult& result() const { return run->results.at(0); }
  bool Wrote() const { return platform.files.files.count("in.au") > 0; }
};

TEST(InputFaults, AReadThatFailsRefusesTheFileWithTheSystemsReason) {
  // 1.2 MB: windows read by several threads from a file, in order from a
  // stream; the failing byte in the header, in the chunk walk, in the
  // samples early and late. A stream's failure is not its end: the frames
  // before it are not converted as if they were all.
  const std::string wav = Noise(2, 44100, 300000);
  const std::size_t failures[] = {20, 41, 44 + 4000, 44 + 1000000, wav.size() - 100};
  for (const bool stream : {false, true}) {
    for (const std::size_t failAt : failures) {
      for (const bool standard : {false, true}) {
        RunSettings settings{0, 0, 1};
        settings.StandardMuLaw = standard;
        const FaultRun r(wav, stream, failAt, settings);
        const std::string what = std::string(stream ? "stream" : "file") + " failing at " +
                                 std::to_string(failAt) + (standard ? ", standard" : "");
        EXPECT_EQ(r.run->ending, RunEnding::kLoadFailed) << what;
        EXPECT_EQ(r.result().refusal, Refusal::kCannotRead) << what;
        EXPECT_EQ(r.result().reason, kReason) << what;
        // The refusal alone: no finish, no other message.
        EXPECT_THAT(CallsStartingWith(r.platform.calls, "box "),
                    ElementsAre(Box(0x30, std::string(expected::kCannotRead) + "\n" + kReason)))
            << what;
        EXPECT_THAT(CallsStartingWith(r.platform.calls, "hide "), ::testing::IsEmpty()) << what;
        EXPECT_FALSE(r.Wrote()) << what;
        EXPECT_EQ(r.platform.files.pending, 0) << what;
        EXPECT_EQ(r.platform.files.openSources, 0) << what;
      }
    }
  }
}

TEST(InputFaults, ReadsThatSucceedAreNotTakenForFailures) {
  // The same input, failing only past its end: converted, as ever.
  const std::string wav = Noise(2, 44100, 300000);
  for (const bool stream : {false, true}) {
    const FaultRun r(wav, stream, wav.size());
    EXPECT_EQ(r.run->ending, RunEnding::kFinished) << stream;
    EXPECT_TRUE(r.Wrote()) << stream;
    EXPECT_EQ(r.result().missingBytes, 0u) << stream;
  }
}

// `wav` with its data size raised by `more` bytes: a file that ends before
// its data does.
std::string ClaimingMore(const std::string& wav, std::uint32_t more) {
  std::string cut = wav;
  std::uint32_t size = 0;
  for (int i = 0; i < 4; ++i)
    size |= std::uint32_t{static_cast<std::uint8_t>(cut[40 + i])} << (8 * i);
  size += more;
  for (int i = 0; i < 4; ++i) cut[40 + i] = static_cast<char>(size >> (8 * i));
  return cut;
}

TEST(InputFaults, AFileThatEndsBeforeItsDataIsConvertedToItsLastWholeFrameAndTold) {
  const std::string whole = Noise(2, 22050, 60000);
  const struct {
    const char* what;
    std::string wav;
    std::uint64_t missing;
  } cases[] = {
      {"12345 bytes short", ClaimingMore(whole, 12345), 12345},
      {"one frame short", ClaimingMore(whole, 4), 4},
      // Only a part frame missing, which would not be converted anyway:
      // nothing is lost.
      {"one byte short", ClaimingMore(whole, 1), 0},
      // A part frame at the end that the data size counts: all there.
      {"a part frame claimed and there", ClaimingMore(whole, 3) + std::string(3, '\x11'), 0},
  };
  const FaultRun reference(whole, false);
  ASSERT_TRUE(reference.Wrote());
  for (const auto& c : cases) {
    for (const bool stream : {false, true}) {
      const FaultRun r(c.wav, stream);
      const std::string what = std::string(c.what) + (stream ? ", stream" : ", file");
      EXPECT_EQ(r.run->ending, RunEnding::kFinished) << what;
      EXPECT_EQ(r.result().missingBytes, c.missing) << what;
      ASSERT_TRUE(r.Wrote()) << what;
      EXPECT_TRUE(r.platform.files.files.at("in.au") == reference.platform.files.files.at("in.au"))
          << what;
    }
  }
}

TEST(InputFaults, RecordingsWithoutTheirSizesAreNotCutShort) {
  // Data size 0 or 0xFFFFFFFF: the samples run to the end, wherever it is.
  const std::string whole = Noise(1, 8000, 30000);
  for (const std::uint32_t size : {0u, 0xFFFFFFFFu}) {
    std::string left = whole;
    for (int i = 0; i < 4; ++i) left[40 + i] = static_cast<char>(size >> (8 * i));
    for (const bool stream : {false, true}) {
      const FaultRun r(left, stream);
      EXPECT_EQ(r.run->ending, RunEnding::kFinished) << size << stream;
      EXPECT_EQ(r.result().missingBytes, 0u) << size << stream;
    }
  }
}

TEST(InputFaults, AnRf64FileShorterThanItsLongDataSizeIsCutShort) {
  WavFields s;
  s.riffId = "RF64";
  s.chunksFirst = Ds64Chunk(5000000000ull);
  s.dataSize = 0xFFFFFFFF;
  s.data.assign(16000, '\x20');
  const FaultRun r(MakeWav(s), false);
  EXPECT_EQ(r.run->ending, RunEnding::kFinished);
  EXPECT_EQ(r.result().missingBytes, 5000000000ull - 16000);
}

// A host that records the refusals told with the field of the format.
class FormatHost final : public RunHost {
 public:
  std::vector<std::string> told;
  void RunStarting(int) override {}
  void FileStarting(int, int, const std::string&) override {}
  void FileRefused(const std::string& path, Refusal why, const std::string&) override {
    told.push_back(path + " refused " + std::to_string(static_cast<int>(why)));
  }
  void FormatRefused(const std::string& path, const FormatField& field) override {
    told.push_back(path + " format " + std::to_string(static_cast<int>(field.kind)) + " " +
                   std::to_string(field.value) + " " + std::to_string(field.tag));
  }
  void Progress(int) override {}
  bool StopRequested() override { return false; }
  bool ConfirmStop() override { return true; }
  ExistingFile AskAboutExisting(const std::string&) override { return ExistingFile::kReplace; }
  std::optional<std::string> ChooseOtherName(const std::string&) override { return std::nullopt; }
  void SaveFailed(const std::string&, const SaveFailure&) override {}
  void FileWritten(const std::string&, bool) override {}
  void RunFinished(const RunOutcome&) override {}
};

TEST(InputFaults, AFormatThatIsNotReadSaysWhichFieldStandsInTheWay) {
  using Kind = FormatField::Kind;
  auto with = [](auto change) {
    WavFields s;
    s.data.assign(64, '\0');
    change(s);
    return MakeWav(s);
  };
  const struct {
    const char* what;
    std::string wav;
    bool standard;
    Kind kind;
    std::int64_t value;
    std::uint16_t tag;
  } cases[] = {
      {"ADPCM", with([](WavFields& s) { s.formatTag = 2; }), false, Kind::kFormatTag, 2, 0},
      {"MP3", with([](WavFields& s) { s.formatTag = 0x55; }), false, Kind::kFormatTag, 0x55, 0},
      {"extensible ADPCM",
       with([](WavFields& s) { s = ExtensibleFields(2, 16, 1), s.data.assign(64, '\0'); }), false,
       Kind::kSubFormat, 2, 0},
      {"extensible without its extension", with([](WavFields& s) { s.formatTag = 0xFFFE; }), false,
       Kind::kSubFormat, -1, 0},
      {"12-bit PCM", with([](WavFields& s) { s.bits = 12; }), false, Kind::kBitsPerSample, 12, 1},
      {"16-bit float", with([](WavFields& s) { s.formatTag = 3; }), false, Kind::kBitsPerSample, 16,
       3},
      {"no channel", with([](WavFields& s) { s.channels = 0, s.blockAlign = 2; }), false,
       Kind::kChannels, 0, 0},
      {"32768 channels", with([](WavFields& s) { s.channels = 0x8000, s.blockAlign = 2; }), false,
       Kind::kChannels, -32768, 0},
      {"rate 0", with([](WavFields& s) { s.rate = 0; }), false, Kind::kSampleRate, 0, 0},
      {"rate 300 MHz, standard", with([](WavFields& s) { s.rate = 300000000; }), true,
       Kind::kStandardRate, 300000000, 0},
  };
  for (const auto& c : cases) {
    FakeFileSystem files;
    files.files["in.wav"] = c.wav;
    FormatHost host;
    SystemThreads threads;
    RunSettings settings{0, 0, 0};
    settings.StandardMuLaw = c.standard;
    const RunOutcome outcome = ConversionRun(RunPlatform{host, files, threads}, settings, "in.wav");
    EXPECT_EQ(outcome.files.at(0).refusal, Refusal::kUnsupported) << c.what;
    EXPECT_THAT(host.told, ElementsAre("in.wav format " + std::to_string(static_cast<int>(c.kind)) +
                                       " " + std::to_string(c.value) + " " + std::to_string(c.tag)))
        << c.what;
  }
}

}  // namespace
}  // namespace tobrino::testing
