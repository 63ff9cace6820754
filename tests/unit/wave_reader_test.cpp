/*
 * Feeds WAV files built in memory to the wave loader through a fake platform, then checks the
 * refusal, the frame count, the format and the sample values. Many tests also run the whole
 * conversion on the same input and check the message shown or the AU bytes written. Loader carries
 * this: Load or LoadPath fills its wave, Values reads the samples from it, and RunWhole drops it
 * and starts again from the path, so Values has to come before RunWhole. Expected values are
 * written out by hand, taken from a plain reference reading of the same bytes, or both. Loaded
 * values end with the last frame repeated, so mono samples 5, 6 are expected as 5, 6, 6.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>

#include "conversion/run.h"
#include "conversion/sample_decoding.h"
#include "conversion/wave_reader.h"
#include "tests/support/expected_texts.h"
#include "tests/support/fake_platform.h"
#include "tests/support/loaded_values.h"
#include "tests/support/plain_reference.h"
#include "tests/support/shift_jis.h"
#include "tests/support/wav_builder.h"

namespace tobrino::testing {
namespace {

using ::testing::ElementsAre;

// Held as std::string because the case tables store them by value and the first test uses them as
// map keys.
const std::string kNotWave = expected::kNotWave;
const std::string kUnsupported = expected::kUnsupported;
const std::string kCannotRead = expected::kCannotRead;

// One input and what became of it. The run is declared last, so it is destroyed first, while the
// platform and the settings it was built from still exist.
struct Loader {
  FakePlatform platform;
  RunSettings settings{0, 0, 0};
  WaveInput wave;
  std::unique_ptr<WindowsRun> run;  // RunWhole's

  // Puts the bytes under the fixed name in.wav, replacing what an earlier call put there, so one
  // Loader can load several times and a later RunWhole("in.wav") meets the same file.
  Refusal Load(const std::string& bytes, bool mono = false) {
    platform.files.files["in.wav"] = bytes;
    return LoadPath("in.wav", mono);
  }
  // Loads a path as the fake file system stands, without adding a file, which is how missing and
  // unreadable files are tested. The mono choice goes into the settings too, so that a later
  // RunWhole mixes as this load did.
  Refusal LoadPath(const std::string& path, bool mono = false) {
    settings.ConvertToMono = mono;
    wave = LoadWave(platform.files, path.c_str(), mono);
    return wave.refusal;
  }
  // The whole run of the same input, to the end of the program.
  void RunWhole(const std::string& path) {
    // Lets go of what an earlier load still holds, so that the run opens the path on its own and
    // the count of open sources reflects the run alone.
    wave = WaveInput{};
    // Kept in the member rather than in a local, because tests read the run's ending after it has
    // finished.
    run = std::make_unique<WindowsRun>(platform, settings);
    run->ConversionRun(path);
  }
  // The samples of the loaded wave in file order, with the last frame once more at the end: for
  // stereo 1, 2, 3, 4 that is 1, 2, 3, 4, 3, 4. Loading reads only the header, so it is this call
  // that reads the samples.
  std::vector<std::int16_t> Values() const { return LoadedValues(wave); }
};

// Builds a file of four 16-bit mono samples, 1 to 4, after `change` has altered its fields. The
// change comes last, so it can override the data as well as the header. Unchanged, the header
// takes 44 bytes: 12 up to WAVE, 24 for the fmt chunk and 8 for the data chunk's id and size.
std::string WavWith(const std::function<void(WavFields&)>& change) {
  WavFields s;
  s.data = Samples16({1, 2, 3, 4});
  change(s);
  return MakeWav(s);
}

// Cuts the file without correcting the sizes in its header, as an interrupted copy would be. A
// length beyond the end gives the whole string.
std::string Truncated(const std::string& s, std::size_t length) {
  return s.substr(0, length);
}

// Each row breaks one thing in a good file, apart from the rows that combine two faults to show
// which check decides or that they do not cancel out. The loader must give the reason without
// showing anything, and the whole run must turn that reason into exactly one message.
TEST(LoadWave, RefusesEachBadHeaderWithItsMessage) {
  const std::string good = WavWith([](WavFields&) {});
  std::string rifx = good;
  rifx[3] = 'X';
  std::string bigEndianWave = good;
  // Offset 12 is the id of the first chunk after WAVE. Only its fourth character changes, so a
  // comparison of three letters would still take it for the format chunk.
  bigEndianWave.replace(12, 4, "fmt\t");
  const struct {
    const char* what;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"empty file", "", kCannotRead},
      {"35 bytes", Truncated(good, 35), kCannotRead},
      {"RIFX", rifx, kNotWave},
      {"not fmt after WAVE", bigEndianWave, kNotWave},
      {"JUNK before data, no fmt at all",
       Bytes()
           .Text("RIFF")
           .U32(100)
           .Text("WAVE")
           .Append(Chunk("JUNK", "1234"))
           .Append(good.substr(36))
           .str(),
       kNotWave},
      {"float", WavWith([](WavFields& s) { s.formatTag = 3; }), kUnsupported},
      {"extensible", WavWith([](WavFields& s) { s.formatTag = 0xFFFE; }), kUnsupported},
      {"20-bit", WavWith([](WavFields& s) { s.bits = 20; }), kUnsupported},
      {"4-bit", WavWith([](WavFields& s) { s.bits = 4; }), kUnsupported},
      {"no channel", WavWith([](WavFields& s) { s.channels = 0; }), kUnsupported},
      {"negative channels", WavWith([](WavFields& s) { s.channels = 0xFFFF; }), kUnsupported},
      // The first failing check decides: RIFX before the format tag.
      {"RIFX and float",
       [&] {
         std::string b = WavWith([](WavFields& s) { s.formatTag = 3; });
         b[3] = 'X';
         return b;
       }(),
       kNotWave},
      {"ends after fmt", Truncated(good, 36), kNotWave},
      {"ends in a chunk id", Truncated(good, 38), kNotWave},
      {"ends in a chunk size", WavWith([](WavFields& s) {
                                 // The fmt chunk ends at byte 36. Four bytes of id and one of the
                                 // four size bytes follow, so the cut at 41 leaves a chunk size
                                 // that cannot be read in full.
                                 s.chunksBefore = "LIST\x02";
                                 s.data.clear();
                                 s.dataSize = 0;
                               }).substr(0, 41),
       kNotWave},
      {"no data chunk", MakeWav(WavFields{}).substr(0, 36) + Chunk("LIST", "abcd"), kNotWave},
      {"ends before the data size", Truncated(good, 42), kNotWave},
      {"chunk size past the end",
       WavWith([](WavFields& s) { s.chunksBefore = Bytes().Text("LIST").U32(0xFFFFFFF0).str(); }),
       kNotWave},
      {"fmt size far below 16",
       WavWith([](WavFields& s) { s.fmtSize = static_cast<std::uint32_t>(-100); }), kNotWave},
      {"block align 0", WavWith([](WavFields& s) { s.blockAlign = 0; }), kNotWave},
      {"data size below one frame", WavWith([](WavFields& s) { s.dataSize = 1; }), kNotWave},
      {"data size of 2^31 or more, negative block align", WavWith([](WavFields& s) {
         // Taken as signed numbers these are -2147483648 and -2, and their quotient, 1073741824,
         // would look like a good frame count. The row makes sure that two negative values do not
         // cancel into an accepted file.
         s.dataSize = 0x80000000;
         s.blockAlign = 0xFFFE;
       }),
       kNotWave},
      {"negative block align", WavWith([](WavFields& s) { s.blockAlign = 0xFFFE; }), kNotWave},
      {"data claimed, none present", WavWith([](WavFields& s) {
         s.data.clear();
         s.dataSize = 100;
       }),
       kNotWave},
  };
  // Lets each row name only its message. The lookup uses at(), which throws for a text that is not
  // listed here, so a new message needs its entry too.
  const std::map<std::string, Refusal> reasons = {{kCannotRead, Refusal::kCannotRead},
                                                  {kNotWave, Refusal::kNotWave},
                                                  {kUnsupported, Refusal::kUnsupported}};
  for (const auto& c : cases) {
    Loader l;
    EXPECT_EQ(l.Load(c.bytes), reasons.at(c.message)) << c.what;
    EXPECT_TRUE(l.platform.calls.empty()) << c.what;  // the reader itself says nothing
    EXPECT_FALSE(l.wave.file) << c.what;              // and keeps nothing of a refused file
    // The load above showed nothing, so the calls checked below come from the run alone.
    // ElementsAre also fixes their number and order: one box, then the end.
    l.RunWhole("in.wav");
    EXPECT_THAT(l.platform.calls, ElementsAre(Box(0x30, c.message), "end 0x100")) << c.what;
    EXPECT_EQ(l.run->ending, RunEnding::kLoadFailed) << c.what;
    // A refused file must be closed by the time the run has ended, not only reported.
    EXPECT_EQ(l.platform.files.openSources, 0) << c.what;
  }
}

// Nothing is put into the fake file system, so the path itself is unknown. The message is the path
// followed by a text that starts with a line break, which puts the explanation on a line of its
// own.
TEST(LoadWave, MissingFileShowsPathAndText) {
  Loader l;
  EXPECT_EQ(l.LoadPath("/rec/voice.wav"), Refusal::kNotFound);
  l.RunWhole("/rec/voice.wav");
  EXPECT_THAT(l.platform.calls,
              ElementsAre(Box(0x30, "/rec/voice.wav\nこのファイルが見つかりません"), "end 0x100"));
}

// The file exists but is listed as unreadable, so the answer must be the failed read and not the
// missing file. This message carries no path.
TEST(LoadWave, FileThatCannotBeOpenedIsAFailedRead) {
  Loader l;
  l.platform.files.files["in.wav"] = WavWith([](WavFields&) {});
  l.platform.files.unreadable.insert("in.wav");
  EXPECT_EQ(l.LoadPath("in.wav"), Refusal::kCannotRead);
  l.RunWhole("in.wav");
  EXPECT_THAT(l.platform.calls, ElementsAre(Box(0x30, kCannotRead), "end 0x100"));
}

TEST(LoadWave, LongMissingPathIsShortenedAtACharacterBoundary) {
  const std::string suffix = "\nこのファイルが見つかりません";
  // The suffix is 43 bytes in UTF-8, a line break and 14 characters of 3 bytes, so the room is
  // 468. The path below has 467 letters and two 3-byte characters. One byte is left after the
  // letters, the next character needs three, and so the message stops at 467 + 43 = 510 bytes
  // instead of filling all 511.
  const std::size_t room = 511 - suffix.size();  // path bytes that fit the 512-byte message
  // "あ" is 3 bytes in UTF-8: the cut falls before a character that would not fit whole.
  std::string path = std::string(room - 1, 'x') + "ああ";
  Loader l;
  l.RunWhole(path);
  // An ASSERT, because the next line indexes the calls and must not be reached when there are
  // none.
  ASSERT_EQ(l.platform.calls.size(), 2u);
  EXPECT_EQ(l.platform.calls[0], Box(0x30, std::string(room - 1, 'x') + suffix));

  // In Shift-JIS a double-byte character is never split either.
  FakePlatform sjis;
  // The run is given a function for the width of a Shift-JIS character. Again one byte is left
  // after the 467 letters and the next character takes two, so it must be dropped whole. Its
  // second byte, 0x5C, is also the code of the backslash, so the bytes cannot be judged one at a
  // time.
  WindowsRun run(sjis, RunSettings{0, 0, 0}, nullptr, ShiftJisCharWidth);
  const std::string stem(room - 1, 'y');
  run.ConversionRun(stem + "\x83\x5C\x83\x5C");
  EXPECT_EQ(sjis.calls[0], Box(0x30, stem + suffix));
}

// Oddities that must not lead to a refusal. Only the acceptance is checked here, not the samples.
TEST(LoadWave, AcceptsWhatTheHeaderDoesNotTest) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"RIFF size 0",
       [] {
         std::string b = WavWith([](WavFields&) {});
         // Bytes 4 to 7 hold the RIFF size.
         b.replace(4, 4, std::string(4, '\0'));
         return b;
       }()},
      {"byte rate and block align disagree", WavWith([](WavFields& s) {
         // A 16-bit mono frame takes 2 bytes, so a block align of 1 contradicts the rest of the
         // format. The data size of 2 still covers a whole frame by either measure, which keeps
         // the check for too little data out of this row.
         s.blockAlign = 1;
         s.dataSize = 2;
       })},
      {"odd rate", WavWith([](WavFields& s) { s.rate = 12345; })},
  };
  for (const auto& c : cases) {
    Loader l;
    EXPECT_EQ(l.Load(c.bytes), Refusal::kNone) << c.what;
    EXPECT_TRUE(l.platform.calls.empty()) << c.what;
  }
}

// If the walk skipped one byte too many or too few after any chunk, it would miss the data chunk's
// id or read the samples shifted. The odd chunk is written without a pad byte, so behind fmt the
// walk must go by the stated size alone.
TEST(LoadWave, ChunkWalkSkipsExactlyWhatSizesSay) {
  const struct {
    const char* what;
    std::uint32_t fmtSize;
    std::string extraFmt;
    std::string chunks;
  } cases[] = {
      {"fmt of 18", 18, "\x01\x02", ""},
      {"LIST between fmt and data", 16, "", Chunk("LIST", "INFOabcdefgh")},
      {"odd chunk, no pad byte", 16, "", Chunk("odd ", "abc")},
      {"several chunks", 20, "wxyz", Chunk("fact", "1234") + Chunk("LIST", "") + Chunk("x   ", "")},
  };
  for (const auto& c : cases) {
    Loader l;
    WavFields s;
    // The stated size has to match 16 plus the extra bytes, 18 for two and 20 for four, or the
    // next chunk would not start where the walk looks for it.
    s.fmtSize = c.fmtSize;
    s.extraFmt = c.extraFmt;
    s.chunksBefore = c.chunks;
    s.data = Samples16({100, -200, 300});
    ASSERT_EQ(l.Load(MakeWav(s)), Refusal::kNone) << c.what;
    EXPECT_THAT(l.Values(), ElementsAre(100, -200, 300, 300)) << c.what;
  }
}

TEST(LoadWave, FramesFromDataSizeAndBlockAlign) {
  Loader l;
  ASSERT_EQ(l.Load(WavWith([](WavFields& s) {
    s.channels = 2;
    s.data = Samples16({1, 2, 3, 4, 5, 6});  // 12 bytes present
    s.dataSize = 10;                         // 2 whole frames of 4
  })),
            Refusal::kNone);
  EXPECT_EQ(l.wave.layout.frames, 2);
  // 10 / 4 rounds down to 2, so the samples 5 and 6 are left out although the file holds them, and
  // the frame repeated at the end is 3, 4.
  EXPECT_THAT(l.Values(), ElementsAre(1, 2, 3, 4, 3, 4));
}

TEST(LoadWave, DataCutShortYieldsOnlyFramesPresent) {
  // The data size claims 8 frames; the file holds 5 and one byte.
  Loader l;
  ASSERT_EQ(l.Load(WavWith([](WavFields& s) {
    s.data = Samples16({10, 20, 30, 40, 50}) + "\x01";
    s.dataSize = 16;
  })),
            Refusal::kNone);
  // The smaller of the claim and what is there counts: 11 bytes are present of the 16 claimed, and
  // 11 / 2 gives 5 whole frames. The odd byte is dropped.
  EXPECT_EQ(l.wave.layout.frames, 5);
  EXPECT_THAT(l.Values(), ElementsAre(10, 20, 30, 40, 50, 50));

  // A size claimed far beyond the file allocates for what is there.
  Loader huge;
  ASSERT_EQ(huge.Load(WavWith([](WavFields& s) {
    s.bits = 8;
    s.channels = 3;
    s.data = Samples8({1, 2, 3, 4, 5, 6});
    s.dataSize = 0x7FFFFFFF;
  })),
            Refusal::kNone);
  // A frame is 3 channels of one byte, and 6 bytes are present, which makes 2 frames whatever the
  // claim of 0x7FFFFFFF says.
  EXPECT_EQ(huge.wave.layout.frames, 2);
  // The file is 44 bytes of header and 6 of samples, so reading all of it would count 50. This
  // check has to stand before Values, which reads the samples.
  EXPECT_LT(huge.platform.files.bytesRead.load(), 48);  // the header alone: no sample is read yet
  EXPECT_THAT(huge.Values(), ElementsAre(1, 2, 3, 4, 5, 6, 4, 5, 6));
}

TEST(LoadWave, StereoMixTruncates) {
  Loader eight;
  ASSERT_EQ(eight.Load(WavWith([](WavFields& s) {
                         s.bits = 8;
                         s.channels = 2;
                         // The means are (255 + 0) / 2 = 127, (1 + 2) / 2 = 1 and 256 / 2 = 128.
                         // The bytes are summed as unsigned values, and the half is dropped.
                         s.data = Samples8({255, 0, 1, 2, 128, 128});
                       }),
                       true),
            Refusal::kNone);
  EXPECT_THAT(eight.Values(), ElementsAre(127, 1, 128, 128));
  EXPECT_EQ(eight.wave.format.channels, 1);
  EXPECT_EQ(eight.wave.format.blockAlign, 2);  // the rest stays as read
  EXPECT_EQ(eight.wave.format.byteRate, 16000u);

  Loader sixteen;
  ASSERT_EQ(sixteen.Load(WavWith([](WavFields& s) {
                           s.channels = 2;
                           // -3 / 2 gives -1, toward zero, where a shift to the right would give
                           // -2. The two full-scale frames sum to 65534 and -65536, which do not
                           // fit 16 bits, so the sum must be kept in a wider type.
                           s.data = Samples16({-3, 0, 32767, 32767, -32768, -32768, 3, 0});
                         }),
                         true),
            Refusal::kNone);
  EXPECT_THAT(sixteen.Values(), ElementsAre(-1, 32767, -32768, 1, 1));
}

TEST(LoadWave, MixTakesTheMeanOfEveryChannel) {
  Loader mono;
  // With one channel, asking for the mix changes nothing.
  ASSERT_EQ(mono.Load(WavWith([](WavFields& s) {
                        s.data = Samples16({5, 6});
                      }),
                      true),
            Refusal::kNone);
  EXPECT_THAT(mono.Values(), ElementsAre(5, 6, 6));

  // The sum of the frame's samples over their count, truncated toward zero
  // as two channels always were: (1 + 2 + 3) / 3, (4 + 5 + 6) / 3,
  // (-1 - 1 + 0) / 3 is 0, (-3 - 3 - 2) / 3 is -2, full scale stays whole.
  Loader three;
  ASSERT_EQ(three.Load(WavWith([](WavFields& s) {
                         s.channels = 3;
                         s.data = Samples16({1, 2, 3, 4, 5, 6, -1, -1, 0, -3, -3, -2, -32768,
                                             -32768, -32768, 32767, 32767, 32767});
                       }),
                       true),
            Refusal::kNone);
  EXPECT_EQ(three.wave.format.channels, 1);
  EXPECT_THAT(three.Values(), ElementsAre(2, 5, 0, -2, -32768, 32767, 32767));

  // Six 8-bit channels: unsigned bytes, their sum over six.
  Loader six;
  ASSERT_EQ(six.Load(WavWith([](WavFields& s) {
                       s.channels = 6;
                       s.bits = 8;
                       // The first frame sums to 5 * 255 = 1275, and 1275 / 6 = 212.5 becomes 212.
                       // The second sums to 21, and 3.5 becomes 3.
                       s.data = Samples8({0, 255, 255, 255, 255, 255, 1, 2, 3, 4, 5, 6});
                     }),
                     true),
            Refusal::kNone);
  EXPECT_EQ(six.wave.format.channels, 1);
  EXPECT_THAT(six.Values(), ElementsAre(212, 3, 3));

  // The counterpart without the mix: both channels stay, and the repeated last frame is a pair.
  Loader stereoKept;
  ASSERT_EQ(stereoKept.Load(WavWith([](WavFields& s) {
                              s.channels = 2;
                              s.data = Samples16({1, 2, 3, 4});
                            }),
                            false),
            Refusal::kNone);
  EXPECT_EQ(stereoKept.wave.format.channels, 2);
  EXPECT_THAT(stereoKept.Values(), ElementsAre(1, 2, 3, 4, 3, 4));
}

TEST(LoadWave, EightBitValuesStayUnsigned) {
  Loader l;
  ASSERT_EQ(l.Load(WavWith([](WavFields& s) {
    s.bits = 8;
    // In 8-bit WAV data 128 is the middle. The loader hands the bytes on as 0 to 255 and does not
    // move them to a signed range, so later steps have to know the width to read them rightly.
    s.data = Samples8({128, 128, 0, 255});
  })),
            Refusal::kNone);
  EXPECT_THAT(l.Values(), ElementsAre(128, 128, 0, 255, 255));
}

// Files longer than one read block, in layouts whose frames do not divide the
// block evenly: every value lands where a plain per-frame reading puts it.
TEST(LoadWave, BlockReadingMatchesFrameByFrame) {
  const struct {
    std::uint16_t channels, bits;
    bool mix;
    std::uint16_t tag = 1;
  } layouts[] = {{2, 8, true},     {2, 16, true},    {3, 16, false},    {5, 8, false},
                 {1, 16, false},   {2, 24, true},    {3, 24, false},    {2, 32, true},
                 {1, 32, false},   {2, 32, true, 3}, {3, 32, false, 3}, {2, 64, true, 3},
                 {1, 64, false, 3}};
  for (const auto& layout : layouts) {
    // Even the smallest layouts here, such as 16-bit mono, come to 800000 bytes, and 64-bit stereo
    // to 6400000.
    const std::size_t frames = 400000;
    std::string data;
    std::uint32_t x = 7;
    for (std::size_t i = 0; i < frames * layout.channels * layout.bits / 8; ++i) {
      // A generator with a fixed start, so each run of the test sees the same bytes. The unsigned
      // product wraps modulo 2^32 by definition, and the byte is taken from bit 16 upward because
      // the low bits of such a generator repeat after short periods.
      x = x * 1103515245u + 12345u;
      data += static_cast<char>(x >> 16);
    }
    WavFields s;
    s.channels = layout.channels;
    s.bits = layout.bits;
    s.formatTag = layout.tag;
    s.data = data;
    Loader l;
    ASSERT_EQ(l.Load(MakeWav(s), layout.mix), Refusal::kNone);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // EXPECT_TRUE on the comparison, since EXPECT_EQ would try to print the long vectors on a
    // failure. The layout streamed below tells which case it was.
    EXPECT_TRUE(l.Values() == PlainSamples(bytes, data.size(), frames, layout.channels, layout.bits,
                                           layout.mix, layout.tag == 3))
        << layout.channels << " channels, " << layout.bits << " bits, tag " << layout.tag;
  }
}

// The samples of a fixture as the rule reads them: the plain reading of the
// bytes where they stand, and of the whole file.
void ExpectPlainReading(const Loader& l, const std::string& wav, const std::string& data,
                        std::size_t frames, int channels, int bits, bool floating, bool mix,
                        const std::string& what) {
  // This reading is told the layout and starts at the first sample, so it checks the sample values
  // apart from any parsing of the header. `frames` does not count the repeated last one.
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  EXPECT_EQ(l.Values(), PlainSamples(bytes, data.size(), frames, channels, bits, mix, floating))
      << what;
  // This reading gets the whole file and must find the layout itself, so a mistake in locating the
  // data shows up here even if the decoding is right.
  const PlainWave plain =
      ReadPlainWave(reinterpret_cast<const std::uint8_t*>(wav.data()), wav.size(), mix);
  EXPECT_EQ(plain.refusal, Refusal::kNone) << what;
  EXPECT_EQ(plain.values, l.Values()) << what;
  EXPECT_EQ(plain.frames, l.wave.layout.frames) << what;
  EXPECT_EQ(plain.bits, l.wave.format.bitsPerSample) << what;
}

// Wider samples become 16-bit ones: integers by rounding down, floats by rounding to the nearest
// with ties to even. So the 24-bit -257 becomes -2, not -1, and the floats 0.5, 1.5 and 2.5 steps
// above zero become 0, 2 and 2.
TEST(LoadWave, ReducesWiderSamplesTo16Bits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const double step = 1.0 / 32768;  // one 16-bit step at full scale 1.0
  const struct {
    const char* what;
    WavFields fields;  // format, bits, channels; the data is `data`
    // In the last row the eight bytes are 01 00 02 00 03 00 04 00. Read as 24-bit samples, the
    // lowest byte first, they are 0x020001 and 0x000300, which reduce to 512 and 3. The two bytes
    // left over make no frame.
    std::string data;
    // The order of reducing and mixing shows in the results. The 24-bit pair -768, 0 reduces to
    // -3, 0 and mixes to -1, while mixing first would give -384 and then -2. Likewise NaN with 3
    // steps gives (0 + 3) / 2 = 1, where a mean taken first would be NaN and end as 0.
    bool mix;
    std::vector<std::int16_t> values;  // with the copied last frame
  } cases[] = {
      {"24-bit: floor of s / 256",
       WavFields{},
       SamplesOfWidth(3, {0x7FFFFF, -0x800000, -1, 255, 256, -256, -257, 0x1234AB}),
       false,
       {32767, -32768, -1, 0, 1, -1, -2, 0x1234, 0x1234}},
      {"32-bit: floor of s / 65536",
       WavFields{},
       SamplesOfWidth(4, {0x7FFFFFFF, -0x80000000LL, -1, 65535, 65536, -65536, -65537, 0x1234ABCD}),
       false,
       {32767, -32768, -1, 0, 1, -1, -2, 0x1234, 0x1234}},
      {"32-bit float: f * 32768 to the nearest, ties to even, held in range",
       WavFields{},
       SamplesFloat32({1.0f, -1.0f, 0.5f / 32768, 1.5f / 32768, 2.5f / 32768, -0.5f / 32768,
                       -1.5f / 32768, -2.5f / 32768, 0.75f / 32768, 0.25f / 32768, 32766.5f / 32768,
                       32767.5f / 32768, -32767.5f / 32768, -32768.5f / 32768, 100.0f, -100.0f,
                       1e-45f, -0.0f, 12345.0f / 32768}),
       false,
       {32767, -32768, 0,      2,      2,     0,      -2, -2, 1,     0,
        32766, 32767,  -32768, -32768, 32767, -32768, 0,  0,  12345, 12345}},
      {"32-bit float: NaN is 0, the infinities the limits",
       WavFields{},
       SamplesFloat32({nan, -nan, inf, -inf, 3.0f / 32768}),
       false,
       {0, 0, 32767, -32768, 3, 3}},
      {"64-bit float",
       WavFields{},
       SamplesFloat64({1.0, -1.0, 3.5 * step, 4.5 * step, -3.5 * step,
                       std::nextafter(0.5, 1.0) * step, std::nextafter(0.5, 0.0) * step, 1e300,
                       -1e300, std::numeric_limits<double>::quiet_NaN(),
                       -std::numeric_limits<double>::infinity(), 32767.49 * step, -32768.49 * step,
                       -12345.0 * step}),
       false,
       {32767, -32768, 4, 4, -4, 1, 0, 32767, -32768, 0, -32768, 32767, -32768, -12345, -12345}},
      {"24-bit stereo mixed after the reduction",
       WavFields{},
       SamplesOfWidth(3, {0x7FFFFF, 0x7FFFFF, -0x800000, -0x800000, -768, 0, -1, 0, -257, -1}),
       true,
       {32767, -32768, -1, 0, -1, -1}},
      {"32-bit float stereo mixed after the reduction",
       WavFields{},
       SamplesFloat32({1.0f, 1.0f, -1.0f, -1.0f, nan, 3.0f / 32768, -inf, 0.0f}),
       true,
       {32767, -32768, 1, -16384, -16384}},
      {"the 24-bit file that was once refused: 8 bytes, block align 3",
       WavFields{},
       Samples16({1, 2, 3, 4}),
       false,
       {512, 3, 3}},
  };
  // Row i gives the format tag and the width for row i of the cases, so the two tables must be
  // kept in the same order.
  const struct {
    std::uint16_t tag, bits;
  } formats[] = {{1, 24}, {1, 32}, {3, 32}, {3, 32}, {3, 64}, {1, 24}, {3, 32}, {1, 24}};
  // Stops the build when a row is added to only one of the tables. It cannot notice rows that are
  // out of order.
  static_assert(std::size(formats) == std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    // Each as a plain format tag, and the same as the extensible form of it.
    for (const bool extensible : {false, true}) {
      const std::uint16_t channels = c.mix ? 2 : 1;
      // ExtensibleFields sets the tag, the width and the channels itself, so only the plain form
      // needs them filled in below.
      WavFields s =
          extensible ? ExtensibleFields(formats[i].tag, formats[i].bits, channels) : c.fields;
      if (!extensible) {
        s.formatTag = formats[i].tag;
        s.bits = formats[i].bits;
        s.channels = channels;
      }
      s.data = c.data;
      const std::string wav = MakeWav(s);
      const std::string what = std::string(c.what) + (extensible ? ", extensible" : "");
      Loader l;
      ASSERT_EQ(l.Load(wav, c.mix), Refusal::kNone) << what;
      EXPECT_EQ(l.Values(), c.values) << what;
      // After loading, the format gives the width of the reduced samples, not that of the file,
      // while the format tag below stays as the file has it.
      EXPECT_EQ(l.wave.format.bitsPerSample, 16) << what;
      EXPECT_EQ(l.wave.format.formatTag, extensible ? 0xFFFE : formats[i].tag) << what;
      EXPECT_EQ(l.wave.format.channels, 1) << what;
      // The expected values include the repeated last frame. The result has one channel in each
      // case, so one less than their number is the frame count: 9 values mean 8 frames.
      ExpectPlainReading(l, wav, c.data, c.values.size() - 1, channels, formats[i].bits,
                         formats[i].tag == 3, c.mix, what);
    }
  }
}

TEST(LoadWave, ExtensibleEightAndSixteenBitsReadAsTheirPlainForms) {
  const struct {
    std::uint16_t bits, validBits, channels;
    std::string data;
    std::vector<std::int16_t> values;
  } cases[] = {
      {8, 8, 1, Samples8({0, 255, 128, 7}), {0, 255, 128, 7, 7}},
      {16, 16, 2, Samples16({-32768, 32767, 5, -6}), {-32768, 32767, 5, -6, 5, -6}},
      // 12 valid bits in a 16-bit container: the container counts.
      {16, 12, 1, Samples16({0x7FF0, -16}), {0x7FF0, -16, -16}},
  };
  for (const auto& c : cases) {
    WavFields s = ExtensibleFields(1, c.bits, c.channels);
    // Replaces the extension made by ExtensibleFields, so that the number of valid bits can differ
    // from the width of the container.
    s.extraFmt = Extension(1, c.validBits, c.channels == 2 ? 3 : 4);
    s.data = c.data;
    const std::string wav = MakeWav(s);
    const std::string what =
        std::to_string(c.validBits) + " of " + std::to_string(c.bits) + " bits";
    Loader l;
    ASSERT_EQ(l.Load(wav), Refusal::kNone) << what;
    EXPECT_EQ(l.Values(), c.values) << what;
    EXPECT_EQ(l.wave.format.bitsPerSample, c.bits) << what;
    // Values per channel, less the repeated frame: 6 / 2 - 1 = 2 for the stereo case and 5 / 1 - 1
    // = 4 for the first.
    ExpectPlainReading(l, wav, c.data, c.values.size() / c.channels - 1, c.channels, c.bits, false,
                       false, what);
  }
}

// Chunks before "fmt " (each with its pad byte), RF64 and BW64, sizes of 2^31
// and more: the same two stereo frames wherever the header puts them.
TEST(LoadWave, FindsTheFormatBehindOtherChunksAndInEveryContainer) {
  // Two stereo frames of 4 bytes, 8 bytes in all, which is the size the ds64 chunks below have to
  // state.
  const std::string samples = Samples16({100, -200, 300, -400});
  auto stereo = [&](const std::function<void(WavFields&)>& change) {
    WavFields s;
    s.channels = 2;
    s.data = samples;
    // The change may replace all the fields, as the extensible cases do. Those have to set the
    // data again, because the samples put in above are lost with the rest.
    change(s);
    return MakeWav(s);
  };
  const std::string bext(603, 'b');  // odd: a pad byte follows
  const struct {
    const char* what;
    std::string wav;
  } cases[] = {
      {"JUNK first",
       stereo([](WavFields& s) { s.chunksFirst = Chunk("JUNK", std::string(28, 0)); })},
      {"odd JUNK first with its pad byte",
       stereo([](WavFields& s) { s.chunksFirst = PaddedChunk("JUNK", "abc"); })},
      {"bext first", stereo([&](WavFields& s) { s.chunksFirst = PaddedChunk("bext", bext); })},
      {"several chunks first", stereo([&](WavFields& s) {
         // Odd and empty chunks are mixed here, and the last one's id differs from the format
         // chunk's only in its fourth character, so it must be skipped like any other.
         s.chunksFirst = PaddedChunk("LIST", "INFOx") + Chunk("JUNK", "") +
                         PaddedChunk("bext", bext) + PaddedChunk("fmt\t", "d");
       })},
      {"a chunk whose body says fmt and data",
       stereo([](WavFields& s) { s.chunksFirst = Chunk("iXML", "fmt data"); })},
      {"fmt of 18 behind JUNK, LIST after it", stereo([](WavFields& s) {
         s.chunksFirst = Chunk("JUNK", "12");
         s.fmtSize = 18;
         s.extraFmt = std::string(2, 0);
         s.chunksBefore = Chunk("LIST", "odd");  // after fmt: no pad byte
       })},
      {"extensible behind bext", stereo([&](WavFields& s) {
         s = ExtensibleFields(1, 16, 2);
         s.data = samples;
         s.chunksFirst = PaddedChunk("bext", bext);
       })},
      {"extensible with a longer fmt body", stereo([&](WavFields& s) {
         s = ExtensibleFields(1, 16, 2);
         s.data = samples;
         // 46 is the usual 40 bytes of an extensible format and the 6 added below. The walk must
         // go on from the stated size and not from the 40 bytes it knows.
         s.fmtSize = 46;
         s.extraFmt += "ext+6!";
       })},
      {"the JUNK-first file once refused", Bytes()
                                               .Text("RIFF")
                                               .U32(100)
                                               .Text("WAVE")
                                               .Append(Chunk("JUNK", "1234"))
                                               .Append(stereo([](WavFields&) {}).substr(12))
                                               .str()},
      {"RIFF data size 2^31", stereo([](WavFields& s) { s.dataSize = 0x80000000; })},
      {"RIFF data size 0xFFFFFFFF", stereo([](WavFields& s) { s.dataSize = 0xFFFFFFFF; })},
      {"RF64, data size in ds64", stereo([](WavFields& s) {
         s.riffId = "RF64";
         s.chunksFirst = Ds64Chunk(8);
         // In an RF64 or BW64 file this value says that the real size stands in the ds64 chunk,
         // here 8 bytes or two frames.
         s.dataSize = 0xFFFFFFFF;
       })},
      {"BW64, data size in ds64", stereo([](WavFields& s) {
         s.riffId = "BW64";
         s.chunksFirst = Ds64Chunk(8);
         s.dataSize = 0xFFFFFFFF;
       })},
      {"RF64, ds64 claims less than the file holds", stereo([](WavFields& s) {
         s.riffId = "RF64";
         s.chunksFirst = Ds64Chunk(8);
         s.dataSize = 0xFFFFFFFF;
         // Eight more bytes follow the samples that ds64 claims. They must stay unread, so the
         // frame count is still 2 and not 4.
         s.data += Samples16({7, 7, 7, 7});
       })},
      {"RF64, ds64 claims 2^33 bytes", stereo([](WavFields& s) {
         s.riffId = "RF64";
         // A size that does not fit 32 bits. Cut to its low half it would be 0, so it has to be
         // carried in 64 bits and then limited to the 8 bytes the file holds.
         s.chunksFirst = Ds64Chunk(std::uint64_t{1} << 33);
         s.dataSize = 0xFFFFFFFF;
       })},
      {"RF64, a 32-bit data size that fits is taken", stereo([](WavFields& s) {
         s.riffId = "RF64";
         s.chunksFirst = Ds64Chunk(4);  // ds64 would say one frame
         s.dataSize = 8;
       })},
      {"RF64, ds64 with a table, JUNK before fmt", stereo([](WavFields& s) {
         s.riffId = "RF64";
         // This ds64 body has 28 bytes of fixed fields and one table entry of 12 bytes. The walk
         // must skip all 40, and then the odd JUNK chunk with its pad byte, to reach fmt.
         s.chunksFirst =
             Chunk("ds64", Bytes().U64(0).U64(8).U64(2).U32(1).Text("bext").U64(9).str()) +
             PaddedChunk("JUNK", "odd");
         s.dataSize = 0xFFFFFFFF;
       })},
  };
  for (const auto& c : cases) {
    for (const bool mono : {false, true}) {
      Loader l;
      ASSERT_EQ(l.Load(c.wav, mono), Refusal::kNone) << c.what;
      EXPECT_EQ(l.wave.layout.frames, 2) << c.what;
      if (mono) {
        // (100 - 200) / 2 and (300 - 400) / 2 are both -50, and the third value is the repeated
        // last frame.
        EXPECT_THAT(l.Values(), ElementsAre(-50, -50, -50)) << c.what;
      } else {
        EXPECT_THAT(l.Values(), ElementsAre(100, -200, 300, -400, 300, -400)) << c.what;
      }
      EXPECT_EQ(l.wave.format.sampleRate, 8000) << c.what;
      EXPECT_EQ(l.wave.format.bitsPerSample, 16) << c.what;
      const PlainWave plain =
          ReadPlainWave(reinterpret_cast<const std::uint8_t*>(c.wav.data()), c.wav.size(), mono);
      EXPECT_EQ(plain.refusal, Refusal::kNone) << c.what;
      EXPECT_EQ(plain.values, l.Values()) << c.what;
    }
  }
}

TEST(LoadWave, RefusesTheLayoutsItStillDoesNotRead) {
  auto with = [](const std::function<void(WavFields&)>& change) {
    WavFields s;
    s.data = Samples16({1, 2, 3, 4});
    change(s);
    return MakeWav(s);
  };
  auto extensible = [&](std::uint16_t subTag, std::uint16_t bits,
                        const std::function<void(WavFields&)>& change) {
    return with([&](WavFields& s) {
      // Saved first, because the next line replaces all the fields, the data included.
      const std::string data = s.data;
      s = ExtensibleFields(subTag, bits, 1);
      s.data = data;
      change(s);
    });
  };
  auto none = [](WavFields&) {};
  std::string otherGuid = extensible(1, 16, none);
  // The first 36 bytes run to the end of the 16 basic format bytes. Then come 8 bytes of the
  // extension before the GUID, and 15 leads to the last of its 16 bytes, offset 59. The
  // sub-format's tag at the front of the GUID stays PCM, so a reader that looked at the tag alone
  // would accept the file.
  otherGuid[36 + 8 + 15] ^= 1;  // the GUID's last byte
  // The extension runs from byte 36 to 59, so a cut at 50 falls inside it. The file ends too early
  // to tell its sub-format, and the answer is kNotWave rather than kUnsupported.
  const std::string cutInExtension = extensible(1, 16, none).substr(0, 50);
  const struct {
    const char* what;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"extensible, fmt of 16", with([](WavFields& s) { s.formatTag = 0xFFFE; }), kUnsupported},
      {"extensible, fmt of 39",
       extensible(1, 16,
                  [](WavFields& s) {
                    // The last byte is taken off the body along with the size, so the data chunk
                    // still lies where the walk expects it and the short format alone causes the
                    // refusal.
                    s.fmtSize = 39;
                    s.extraFmt.pop_back();
                  }),
       kUnsupported},
      {"extensible, cbSize 0",
       extensible(1, 16, [](WavFields& s) { s.extraFmt = Extension(1, 16, 0, 0); }), kUnsupported},
      {"extensible, cbSize 21",
       extensible(1, 16, [](WavFields& s) { s.extraFmt = Extension(1, 16, 0, 21); }), kUnsupported},
      {"extensible, ADPCM sub-format", extensible(2, 16, none), kUnsupported},
      {"extensible, extensible sub-format", extensible(0xFFFE, 16, none), kUnsupported},
      {"extensible, a GUID of another family", otherGuid, kUnsupported},
      {"extensible PCM of 12 bits", extensible(1, 12, none), kUnsupported},
      {"extensible PCM of 20 bits", extensible(1, 20, none), kUnsupported},
      {"extensible float of 16 bits", extensible(3, 16, none), kUnsupported},
      {"extensible, the file ends in the extension", cutInExtension, kNotWave},
      {"float of 16 bits", with([](WavFields& s) { s.formatTag = 3; }), kUnsupported},
      {"float of 24 bits", with([](WavFields& s) {
         s.formatTag = 3;
         s.bits = 24;
       }),
       kUnsupported},
      {"PCM of 64 bits", with([](WavFields& s) { s.bits = 64; }), kUnsupported},
      {"PCM of 12 bits", with([](WavFields& s) { s.bits = 12; }), kUnsupported},
      {"float, no channel", with([](WavFields& s) {
         s.formatTag = 3;
         s.bits = 32;
         s.channels = 0;
       }),
       kUnsupported},
      {"JUNK first, then the end",
       Bytes().Text("RIFF").U32(4).Text("WAVE").str() + Chunk("JUNK", std::string(24, 'j')),
       kNotWave},
      {"JUNK first, data before fmt",
       with([](WavFields& s) { s.chunksFirst = Chunk("JUNK", "") + Chunk("data", "ab"); }),
       kNotWave},
      {"odd JUNK first without its pad byte",
       with([](WavFields& s) { s.chunksFirst = Chunk("JUNK", "abc"); }), kNotWave},
      {"JUNK first, fmt of 14 behind it", with([](WavFields& s) {
         s.chunksFirst = Chunk("JUNK", "");
         s.fmtSize = 14;
       }),
       kNotWave},
      {"JUNK first, the file ends in the fmt fields",
       with([](WavFields& s) { s.chunksFirst = Chunk("JUNK", "12"); }).substr(0, 50), kNotWave},
      {"JUNK first, a size past the end",
       with([](WavFields& s) { s.chunksFirst = Bytes().Text("JUNK").U32(0xFFFFFFFF).str(); }),
       kNotWave},
      {"RF64 without ds64", with([](WavFields& s) { s.riffId = "RF64"; }), kNotWave},
      {"BW64 with JUNK where ds64 belongs", with([](WavFields& s) {
         s.riffId = "BW64";
         s.chunksFirst = Chunk("JUNK", std::string(28, 0));
       }),
       kNotWave},
      {"RF64, ds64 too short", with([](WavFields& s) {
         s.riffId = "RF64";
         // 20 bytes, less than the 28 of the fixed fields. The data size of 8 is there in full,
         // yet the file is refused.
         s.chunksFirst = Chunk("ds64", Bytes().U64(0).U64(8).U32(0).str());
         s.dataSize = 0xFFFFFFFF;
       }),
       kNotWave},
  };
  for (const auto& c : cases) {
    Loader l;
    // The table holds only these two messages, so whatever is not kNotWave must be kUnsupported. A
    // row with another message would need this line changed.
    EXPECT_EQ(l.Load(c.bytes), c.message == kNotWave ? Refusal::kNotWave : Refusal::kUnsupported)
        << c.what;
    EXPECT_FALSE(l.wave.file) << c.what;
    const PlainWave plain =
        ReadPlainWave(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(), false);
    // The reference reader must refuse for the same reason, which keeps it fit to be compared with
    // in the tests of accepted files.
    EXPECT_EQ(plain.refusal, l.Load(c.bytes)) << c.what;
    l.RunWhole("in.wav");
    EXPECT_THAT(l.platform.calls, ElementsAre(Box(0x30, c.message), "end 0x100")) << c.what;
  }
}

// The AU file of the whole run, from `wav`.
std::string ConvertedBytes(const std::string& wav, bool mono) {
  Loader l;
  l.platform.files.files["in.wav"] = wav;
  // Set directly, since LoadPath, which otherwise fills this setting, is not called here.
  l.settings.ConvertToMono = mono ? 1 : 0;
  l.RunWhole("in.wav");
  EXPECT_EQ(l.run->ending, RunEnding::kFinished);
  // If the run wrote no file, this gives an empty string. The caller checks the length of its
  // reference first, so two missing outputs cannot pass as equal.
  return l.platform.files.files["in.au"];
}

TEST(ConversionRun, EveryLayoutOfTheSameSamplesWritesTheSameBytes) {
  // A 16-bit stereo signal over the whole range, and the same samples in each
  // layout: widened with low bits that the reduction drops, or as floats a
  // little off the 16-bit steps, so that rounding brings them back.
  std::vector<std::int16_t> samples;
  for (int i = 0; i < 2 * 3000; ++i) {
    // 7919 is odd, so the products modulo 65536 do not repeat within these 6000 steps and the
    // values spread over the whole range: -32768 for i = 0, -27033 for i = 9. The largest product,
    // about 47.5 million, fits an int.
    samples.push_back(static_cast<std::int16_t>((i * 7919) % 65536 - 32768));
  }
  // Makes sure that both ends of the range occur, where the widened and the float forms are
  // nearest to going out of range.
  samples[0] = -32768;
  samples[1] = 32767;
  WavFields plain;
  plain.channels = 2;
  plain.rate = 11025;
  plain.data = Samples16(samples);
  Bytes wide24, wide32, float32, float64;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::int32_t s = samples[i];
    const auto low = static_cast<std::uint32_t>(i * 37);
    // The lowest byte comes first, so the sample forms the upper 16 bits and the value is s * 256
    // + low. Rounding down drops `low` for negative samples too: s = -1 with low = 37 is -219, and
    // -219 / 256 rounds down to -1.
    wide24.U8(static_cast<std::uint8_t>(low)).U16(static_cast<std::uint16_t>(s));
    wide32.U16(static_cast<std::uint16_t>(low)).U16(static_cast<std::uint16_t>(s));
    // Each offset stays under half a step, so rounding to the nearest gives s again, at the ends
    // as well: 32767.25 becomes 32767, and the -32768.4999 of the 64-bit form becomes -32768.
    float32.U32(std::bit_cast<std::uint32_t>(static_cast<float>((s + 0.25) / 32768)));
    float64.U64(std::bit_cast<std::uint64_t>((s - 0.4999) / 32768));
  }
  auto twin = [&](const std::function<void(WavFields&)>& change) {
    WavFields s = plain;
    change(s);
    return MakeWav(s);
  };
  auto widened = [&](std::uint16_t tag, std::uint16_t bits, const Bytes& data) {
    return twin([&](WavFields& s) {
      s.formatTag = tag;
      s.bits = bits;
      s.data = data.str();
    });
  };
  auto extensible = [&](std::uint16_t tag, std::uint16_t bits, const std::string& data) {
    return twin([&](WavFields& s) {
      s = ExtensibleFields(tag, bits, 2);
      // ExtensibleFields has replaced the rate together with the other fields. Without this line
      // the twin would not have the rate of the plain file it is compared with.
      s.rate = plain.rate;
      s.data = data;
    });
  };
  const struct {
    const char* what;
    std::string wav;
  } twins[] = {
      {"JUNK first", twin([](WavFields& s) { s.chunksFirst = Chunk("JUNK", std::string(28, 0)); })},
      {"bext first", twin([](WavFields& s) { s.chunksFirst = PaddedChunk("bext", "x"); })},
      {"extensible 16-bit", extensible(1, 16, plain.data)},
      {"RF64", twin([&](WavFields& s) {
         s.riffId = "RF64";
         s.chunksFirst = Ds64Chunk(plain.data.size());
         s.dataSize = 0xFFFFFFFF;
       })},
      {"24-bit", widened(1, 24, wide24)},
      {"32-bit", widened(1, 32, wide32)},
      {"32-bit float", widened(3, 32, float32)},
      {"64-bit float", widened(3, 64, float64)},
      {"extensible 24-bit", extensible(1, 24, wide24.str())},
      {"extensible 64-bit float", extensible(3, 64, float64.str())},
  };
  for (const bool mono : {false, true}) {
    const std::string expected = ConvertedBytes(MakeWav(plain), mono);
    // 24 bytes of AU header and 2177 bytes for each channel: 3000 * 8000 / 11025 is 2176.87,
    // rounded up. The fixed length also shows that the reference itself was written, before the
    // twins are compared with it.
    ASSERT_EQ(expected.size(), 24u + (mono ? 1u : 2u) * 2177u);
    for (const auto& t : twins) {
      EXPECT_TRUE(ConvertedBytes(t.wav, mono) == expected) << t.what << (mono ? ", mixed" : "");
    }
  }
}

// G.711 bytes, plain (format tags 7 and 6) and extensible, become the
// 16-bit values of the standard's tables, every one of the 256, and are
// converted as 16-bit samples are.
TEST(LoadWave, G711BytesBecomeTheValuesOfTheStandardsTables) {
  std::string all;
  // Each byte value stands at the index equal to itself, so values[b] below is the decoding of
  // byte b.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const struct {
    const char* what;
    std::uint16_t tag;
    bool extensible;
    // The expected value of a byte, taken from the tests' own tables and not from the loader.
    int (*decoded)(std::uint8_t);
  } cases[] = {
      {"µ-law", 7, false, TableMuLawDecoded},
      {"A-law", 6, false, TableALawDecoded},
      {"extensible µ-law", 7, true, TableMuLawDecoded},
      {"extensible A-law", 6, true, TableALawDecoded},
  };
  for (const auto& c : cases) {
    WavFields s = c.extensible ? ExtensibleFields(c.tag, 8, 1) : WavFields{};
    s.formatTag = c.extensible ? 0xFFFE : c.tag;
    s.bits = 8;
    s.data = all;
    const std::string wav = MakeWav(s);
    Loader l;
    ASSERT_EQ(l.Load(wav), Refusal::kNone) << c.what;
    EXPECT_EQ(l.wave.format.bitsPerSample, 16) << c.what;
    const std::vector<std::int16_t> values = l.Values();
    // 256 samples and the repeated last one. An ASSERT, because the loop below indexes the values.
    ASSERT_EQ(values.size(), 257u) << c.what;
    for (int b = 0; b < 256; ++b) {
      ASSERT_EQ(values[static_cast<std::size_t>(b)], c.decoded(static_cast<std::uint8_t>(b)))
          << c.what << ", byte " << b;
    }
    const PlainWave plain =
        ReadPlainWave(reinterpret_cast<const std::uint8_t*>(wav.data()), wav.size(), false);
    EXPECT_EQ(plain.values, values) << c.what;

    // The AU file is that of the same values as 16-bit samples.
    WavFields pcm;
    // The last value is only the repeated frame. It is left off so that the 16-bit file has the
    // same 256 samples as the G.711 file.
    pcm.data = Samples16(std::vector<std::int16_t>(values.begin(), values.end() - 1));
    Loader same;
    same.platform.files.files["in.wav"] = MakeWav(pcm);
    same.RunWhole("in.wav");
    l.RunWhole("in.wav");
    // at() throws when a run wrote no file, whereas operator[] would compare two empty strings and
    // pass.
    EXPECT_EQ(l.platform.files.files.at("in.au"), same.platform.files.files.at("in.au")) << c.what;
  }
  // The tables' ends and centre, as players know them.
  EXPECT_EQ(TableMuLawDecoded(0x00), -32124);
  EXPECT_EQ(TableMuLawDecoded(0x80), 32124);
  EXPECT_EQ(TableMuLawDecoded(0xFF), 0);
  // A-law has no code for 0: its values nearest to silence are 8 and -8, unlike the 0 that µ-law
  // gives for 0xFF.
  EXPECT_EQ(TableALawDecoded(0xD5), 8);
  EXPECT_EQ(TableALawDecoded(0x55), -8);
  EXPECT_EQ(TableALawDecoded(0xAA), 32256);
}

// A recorder that stopped before it could write the sizes leaves 0 in them
// (or 0xFFFFFFFF, writing to a stream): the data runs to the end of the
// file, whole frames, whatever the RIFF size says.
TEST(LoadWave, ARecordingLeftWithoutItsSizesIsReadToTheEnd) {
  const struct {
    const char* what;
    std::uint32_t riffSize;
    std::uint32_t dataSize;
  } cases[] = {
      {"both sizes 0", 0, 0},
      {"data size 0", 4000, 0},
      {"data size 0xFFFFFFFF", 0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    WavFields s;
    s.channels = 2;
    // 13 bytes with frames of 4 give three frames, and the last byte is left over.
    s.data = Samples16({1, -2, 3, -4, 5, -6}) + "\x07";  // three frames and a byte
    s.dataSize = c.dataSize;
    std::string wav = MakeWav(s);
    // Writes the RIFF size into bytes 4 to 7, the lowest byte first: 4000, which is 0x0FA0,
    // becomes A0 0F 00 00.
    for (int i = 0; i < 4; ++i) wav[4 + i] = static_cast<char>(c.riffSize >> (8 * i));
    Loader l;
    ASSERT_EQ(l.Load(wav), Refusal::kNone) << c.what;
    EXPECT_EQ(l.wave.layout.frames, 3) << c.what;
    EXPECT_THAT(l.Values(), ElementsAre(1, -2, 3, -4, 5, -6, 5, -6)) << c.what;
    const PlainWave plain =
        ReadPlainWave(reinterpret_cast<const std::uint8_t*>(wav.data()), wav.size(), false);
    EXPECT_EQ(plain.values, l.Values()) << c.what;
  }
  // RF64 whose ds64 says 0, and a RIFF file whose data size is 0 behind a
  // ds64 chunk of its own: to the end as well.
  for (const bool rf64 : {true, false}) {
    WavFields s;
    s.riffId = rf64 ? "RF64" : "RIFF";
    // The RF64 row finds 0 in ds64. The RIFF row's ds64 says 8, more than the 6 bytes of samples
    // present. Both must come to the three mono frames that the file holds.
    s.chunksFirst = Ds64Chunk(rf64 ? 0 : 8);
    s.dataSize = rf64 ? 0xFFFFFFFF : 0;
    s.data = Samples16({9, 8, 7});
    Loader l;
    ASSERT_EQ(l.Load(MakeWav(s)), Refusal::kNone) << rf64;
    EXPECT_THAT(l.Values(), ElementsAre(9, 8, 7, 7)) << rf64;
  }
  // With no whole frame after the data size, it is still no sound at all.
  WavFields empty;
  empty.dataSize = 0;
  // One byte is less than the 2 of a 16-bit mono frame, so reading to the end of the file finds
  // nothing to convert.
  empty.data = "\x01";
  Loader l;
  EXPECT_EQ(l.Load(MakeWav(empty)), Refusal::kNotWave);
}

TEST(FloatTo16, RoundsAsTheRuleAtEveryStepAndTie) {
  // Around every 16-bit step and halfway between steps, and beyond both ends.
  const double offsets[] = {-0.5, 0.0, 0.25, 0.5, 0.75};
  // Goes two steps past each end of the 16-bit range, so the limiting to -32768 and 32767 is
  // tested together with the rounding.
  for (int k = -32770; k <= 32770; ++k) {
    for (const double offset : offsets) {
      const double at = (k + offset) / 32768;
      // The value itself and the nearest doubles on each side of it. At k = 1 and offset 0.5 the
      // value is a tie and goes to the even 2, the one just below must give 1 and the one just
      // above 2.
      for (const double v : {at, std::nextafter(at, -1e9), std::nextafter(at, 1e9)}) {
        ASSERT_EQ(FloatTo16(v), PlainRound(v * 32768.0)) << v;
        const auto f = static_cast<float>(v);
        // The conversion to float can move v, for instance from just beside a tie onto the tie, so
        // the expected value is worked out from f and not from v.
        ASSERT_EQ(FloatTo16(f), PlainRound(static_cast<double>(f) * 32768.0)) << f;
      }
    }
  }
  const double specials[] = {std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::lowest(),
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::quiet_NaN(),
                             -0.0,
                             1e300 / 32768};
  for (const double v : specials) EXPECT_EQ(FloatTo16(v), PlainRound(v * 32768.0)) << v;
  // Fixed answers for the values that are not finite, so that the test does not rest only on the
  // agreement of FloatTo16 with PlainRound.
  EXPECT_EQ(FloatTo16(std::numeric_limits<double>::infinity()), 32767);
  EXPECT_EQ(FloatTo16(-std::numeric_limits<double>::infinity()), -32768);
  EXPECT_EQ(FloatTo16(std::numeric_limits<double>::quiet_NaN()), 0);
}

}  // namespace
}  // namespace tobrino::testing
