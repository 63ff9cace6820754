#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "conversion/run.h"
#include "conversion/wave_reader.h"
#include "tests/support/expected_texts.h"
#include "tests/support/fake_platform.h"
#include "tests/support/loaded_values.h"
#include "tests/support/plain_reference.h"
#include "tests/support/wav_builder.h"

namespace tobrino::testing {
namespace {

using ::testing::ElementsAre;

const std::string kNotWave = expected::kNotWave;
const std::string kUnsupported = expected::kUnsupported;
const std::string kCannotRead = expected::kCannotRead;

struct Loader {
  FakePlatform platform;
  RunSettings settings{0, 0, 0};
  std::unique_ptr<Run> run;

  Refusal Load(const std::string& bytes, bool mono = false) {
    platform.files.files["in.wav"] = bytes;
    return LoadPath("in.wav", mono);
  }
  Refusal LoadPath(const std::string& path, bool mono = false) {
    settings.ConvertToMono = mono ? 1 : 0;
    run = std::make_unique<Run>(platform.Platform(), settings);
    run->progressWindow = kProgressWindow;
    run->progressFrame = kProgressFrame;
    return LoadWave(*run, path.c_str());
  }
  // The whole run of the same input, to the end of the program.
  void RunWhole(const std::string& path) {
    run = std::make_unique<Run>(platform.Platform(), settings);
    run->progressWindow = kProgressWindow;
    run->progressFrame = kProgressFrame;
    ConversionRun(*run, path.c_str());
  }
  std::vector<std::int16_t> Values() const { return LoadedValues(*run); }
};

std::string WavWith(const std::function<void(WavFields&)>& change) {
  WavFields s;
  s.data = Samples16({1, 2, 3, 4});
  change(s);
  return MakeWav(s);
}

std::string Truncated(const std::string& s, std::size_t length) {
  return s.substr(0, length);
}

TEST(LoadWave, RefusesEachBadHeaderWithItsMessage) {
  const std::string good = WavWith([](WavFields&) {});
  std::string rifx = good;
  rifx[3] = 'X';
  std::string bigEndianWave = good;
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
      {"JUNK before fmt",
       Bytes()
           .Text("RIFF")
           .U32(100)
           .Text("WAVE")
           .Append(Chunk("JUNK", "1234"))
           .Append(good.substr(12))
           .str(),
       kNotWave},
      {"float", WavWith([](WavFields& s) { s.formatTag = 3; }), kUnsupported},
      {"extensible", WavWith([](WavFields& s) { s.formatTag = 0xFFFE; }), kUnsupported},
      {"24-bit", WavWith([](WavFields& s) { s.bits = 24; }), kUnsupported},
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
      {"data size 0", WavWith([](WavFields& s) { s.dataSize = 0; }), kNotWave},
      {"data size below one frame", WavWith([](WavFields& s) { s.dataSize = 1; }), kNotWave},
      {"data size of 2^31 or more", WavWith([](WavFields& s) { s.dataSize = 0x80000000; }),
       kNotWave},
      {"negative block align", WavWith([](WavFields& s) { s.blockAlign = 0xFFFE; }), kNotWave},
      {"data claimed, none present", WavWith([](WavFields& s) {
         s.data.clear();
         s.dataSize = 100;
       }),
       kNotWave},
  };
  const std::map<std::string, Refusal> reasons = {{kCannotRead, Refusal::kCannotRead},
                                                  {kNotWave, Refusal::kNotWave},
                                                  {kUnsupported, Refusal::kUnsupported}};
  for (const auto& c : cases) {
    Loader l;
    EXPECT_EQ(l.Load(c.bytes), reasons.at(c.message)) << c.what;
    EXPECT_TRUE(l.platform.calls.empty()) << c.what;  // the reader itself says nothing
    EXPECT_FALSE(l.run->SampleBuffer) << c.what;
    l.RunWhole("in.wav");
    EXPECT_THAT(l.platform.calls, ElementsAre(Box(0x30, c.message), "end 0x100")) << c.what;
    EXPECT_EQ(l.run->ending, RunEnding::kLoadFailed) << c.what;
    EXPECT_FALSE(l.run->SampleBuffer) << c.what;
  }
}

TEST(LoadWave, MissingFileShowsPathAndText) {
  Loader l;
  EXPECT_EQ(l.LoadPath("/rec/voice.wav"), Refusal::kNotFound);
  l.RunWhole("/rec/voice.wav");
  EXPECT_THAT(l.platform.calls,
              ElementsAre(Box(0x30, "/rec/voice.wav\nこのファイルが見つかりません"), "end 0x100"));
}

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
  const std::size_t room = 511 - suffix.size();  // path bytes that fit the 512-byte message
  // "あ" is 3 bytes in UTF-8: the cut falls before a character that would not fit whole.
  std::string path = std::string(room - 1, 'x') + "ああ";
  Loader l;
  l.RunWhole(path);
  ASSERT_EQ(l.platform.calls.size(), 2u);
  EXPECT_EQ(l.platform.calls[0], Box(0x30, std::string(room - 1, 'x') + suffix));

  // In Shift-JIS a double-byte character is never split either.
  FakePlatform sjis;
  RunPlatform platform = sjis.Platform();
  platform.charWidth = ShiftJisCharWidth;
  tobrino::Run run(platform, RunSettings{0, 0, 0});
  run.progressWindow = kProgressWindow;
  const std::string stem(room - 1, 'y');
  ConversionRun(run, (stem + "\x83\x5C\x83\x5C").c_str());
  EXPECT_EQ(sjis.calls[0], Box(0x30, stem + suffix));
}

TEST(LoadWave, AcceptsWhatTheHeaderDoesNotTest) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"RIFF size 0",
       [] {
         std::string b = WavWith([](WavFields&) {});
         b.replace(4, 4, std::string(4, '\0'));
         return b;
       }()},
      {"byte rate and block align disagree", WavWith([](WavFields& s) {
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
  EXPECT_EQ(l.run->InputFrames, 2);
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
  EXPECT_EQ(l.run->InputFrames, 5);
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
  EXPECT_EQ(huge.run->InputFrames, 2);
  EXPECT_FALSE(huge.run->SampleBuffer);  // nothing is allocated for the samples
  EXPECT_THAT(huge.Values(), ElementsAre(1, 2, 3, 4, 5, 6, 4, 5, 6));
}

TEST(LoadWave, StereoMixTruncates) {
  Loader eight;
  ASSERT_EQ(eight.Load(WavWith([](WavFields& s) {
                         s.bits = 8;
                         s.channels = 2;
                         s.data = Samples8({255, 0, 1, 2, 128, 128});
                       }),
                       true),
            Refusal::kNone);
  EXPECT_THAT(eight.Values(), ElementsAre(127, 1, 128, 128));
  EXPECT_EQ(eight.run->waveFormat.channels, 1);
  EXPECT_EQ(eight.run->waveFormat.blockAlign, 2);  // the rest stays as read
  EXPECT_EQ(eight.run->waveFormat.byteRate, 16000u);

  Loader sixteen;
  ASSERT_EQ(sixteen.Load(WavWith([](WavFields& s) {
                           s.channels = 2;
                           s.data = Samples16({-3, 0, 32767, 32767, -32768, -32768, 3, 0});
                         }),
                         true),
            Refusal::kNone);
  EXPECT_THAT(sixteen.Values(), ElementsAre(-1, 32767, -32768, 1, 1));
}

TEST(LoadWave, MixAppliesToTwoChannelsOnly) {
  Loader mono;
  ASSERT_EQ(mono.Load(WavWith([](WavFields& s) {
                        s.data = Samples16({5, 6});
                      }),
                      true),
            Refusal::kNone);
  EXPECT_THAT(mono.Values(), ElementsAre(5, 6, 6));

  Loader three;
  ASSERT_EQ(three.Load(WavWith([](WavFields& s) {
                         s.channels = 3;
                         s.data = Samples16({1, 2, 3, 4, 5, 6});
                       }),
                       true),
            Refusal::kNone);
  EXPECT_EQ(three.run->waveFormat.channels, 3);
  EXPECT_THAT(three.Values(), ElementsAre(1, 2, 3, 4, 5, 6, 4, 5, 6));

  Loader stereoKept;
  ASSERT_EQ(stereoKept.Load(WavWith([](WavFields& s) {
                              s.channels = 2;
                              s.data = Samples16({1, 2, 3, 4});
                            }),
                            false),
            Refusal::kNone);
  EXPECT_EQ(stereoKept.run->waveFormat.channels, 2);
  EXPECT_THAT(stereoKept.Values(), ElementsAre(1, 2, 3, 4, 3, 4));
}

TEST(LoadWave, EightBitValuesStayUnsigned) {
  Loader l;
  ASSERT_EQ(l.Load(WavWith([](WavFields& s) {
    s.bits = 8;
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
  } layouts[] = {{2, 8, true}, {2, 16, true}, {3, 16, false}, {5, 8, false}, {1, 16, false}};
  for (const auto& layout : layouts) {
    const std::size_t frames = 400000;
    std::string data;
    std::uint32_t x = 7;
    for (std::size_t i = 0; i < frames * layout.channels * layout.bits / 8; ++i) {
      x = x * 1103515245u + 12345u;
      data += static_cast<char>(x >> 16);
    }
    WavFields s;
    s.channels = layout.channels;
    s.bits = layout.bits;
    s.data = data;
    Loader l;
    ASSERT_EQ(l.Load(MakeWav(s), layout.mix), Refusal::kNone);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    EXPECT_TRUE(l.Values() ==
                PlainSamples(bytes, data.size(), frames, layout.channels, layout.bits, layout.mix))
        << layout.channels << " channels, " << layout.bits << " bits";
  }
}

}  // namespace
}  // namespace tobrino::testing
