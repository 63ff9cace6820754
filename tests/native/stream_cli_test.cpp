// The command reading what cannot seek (a pipe, a FIFO, a process
// substitution, the standard input), inputs of few bytes that ask for much
// work, the telephone codings, recordings left without their sizes and the
// mix of many channels, run for real.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "conversion/low_pass.h"
#include "tests/native/cli_fixture.h"
#include "tests/support/expected_texts.h"
#include "tests/support/plain_reference.h"

namespace tobrino::testing {
namespace {

using Clock = std::chrono::steady_clock;

class Streams : public Cli {
 protected:
  // Runs a shell command line in the work folder, "$T" standing for the binary.
  std::string Shell(const std::string& line) {
    return Output("cd '" + work().string() + "' && export T='" + binary() + "' && { " + line +
                  "; } 2>&1");
  }
  // The AU file the command writes from `wav` given by name.
  std::string FromFile(const std::string& wav, const std::string& options = "") {
    WriteFile(work() / "ref.wav", wav);
    fs::remove(work() / "ref.au");
    Shell("\"$T\" " + options + " ref.wav");
    const std::string au = ReadFile(work() / "ref.au");
    fs::remove(work() / "ref.wav");
    fs::remove(work() / "ref.au");
    return au;
  }
  // The pending files the work folder holds.
  std::vector<std::string> Pending() const {
    std::vector<std::string> names;
    for (const std::string& name : Listing()) {
      if (name.rfind(".tobrino-", 0) == 0) names.push_back(name);
    }
    return names;
  }
};

// A layout's samples, reaching every value, for `frames` frames.
std::string Layout(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                   std::size_t frames) {
  WavFields s;
  s.channels = channels;
  s.rate = rate;
  s.bits = bits;
  std::string data(frames * channels * (bits / 8), '\0');
  std::uint32_t x = 12345;
  for (char& b : data) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<char>(x >> 24);
  }
  s.data = data;
  return MakeWav(s);
}

TEST_F(Streams, APipeAFifoAndAProcessSubstitutionConvertAsTheFileDoes) {
  const struct {
    const char* what;
    std::string wav;
    int mono;
    const char* options;
  } cases[] = {
      {"16-bit stereo mixed, 3 s", Layout(2, 44100, 16, 132300), 1, ""},
      {"16-bit stereo kept", Layout(2, 44100, 16, 100000), 0, ""},
      {"8-bit six channels mixed, standard", Layout(6, 22050, 8, 50000), 1, "--standard"},
      {"24-bit six channels at 96 kHz kept", Layout(6, 96000, 24, 200000), 0, ""},
      {"16-bit mono at 4000001 Hz, standard: a filter wider than a window",
       Layout(1, 4000001, 16, 200000), 1, "--standard"},
  };
  for (const auto& c : cases) {
    Settings(0, 0, c.mono);
    const std::string expected = FromFile(c.wav, c.options);
    ASSERT_GT(expected.size(), 24u) << c.what;
    WriteFile(work() / "in.wav", c.wav);
    WriteFile(work() / "ref.au", expected);
    const std::string o = std::string(" ") + c.options + " ";
    // A pipe from another program, to a file and to the standard output.
    EXPECT_EQ(Shell("cat in.wav | \"$T\"" + o + "-o p.au - && cmp p.au ref.au && echo same"),
              "same")
        << c.what;
    EXPECT_EQ(Shell("cat in.wav | \"$T\"" + o + "- | cmp - ref.au && echo same"), "same") << c.what;
    // The standard input redirected from the file: read where its bytes lie.
    EXPECT_EQ(Shell("\"$T\"" + o + "-o r.au - < in.wav && cmp r.au ref.au && echo same"), "same")
        << c.what;
    // ... and both standard streams redirected, from a pipe or a file into
    // another file: two files, neither written over the other.
    EXPECT_EQ(Shell("\"$T\"" + o + "- < in.wav > rr.au && cmp rr.au ref.au && echo same"), "same")
        << c.what;
    EXPECT_EQ(Shell("cat in.wav | \"$T\"" + o + "- > pp.au && cmp pp.au ref.au && echo same"),
              "same")
        << c.what;
    // A FIFO another program writes, and bash's process substitution.
    EXPECT_EQ(Shell("rm -f fifo && mkfifo fifo && { cat in.wav > fifo & } && \"$T\"" + o +
                    "-o f.au fifo && cmp f.au ref.au && echo same"),
              "same")
        << c.what;
    EXPECT_EQ(
        Shell("bash -c '\"$T\"" + o + "-o s.au <(cat in.wav)' && cmp s.au ref.au && echo same"),
        "same")
        << c.what;
    // Nothing is left pending.
    EXPECT_EQ(Pending(), std::vector<std::string>{}) << c.what;
    for (const char* name :
         {"p.au", "r.au", "rr.au", "pp.au", "f.au", "s.au", "fifo", "ref.au", "in.wav"}) {
      fs::remove(work() / name);
    }
  }
}

TEST_F(Streams, AStreamShorterThanItsHeaderSaysGivesTheFramesThatArrived) {
  // As a file cut short gives the frames it holds; a part frame at the end
  // is dropped.
  Settings(0, 0, 0);
  const std::string wav = Layout(2, 44100, 16, 100000);
  const std::string cut = wav.substr(0, 44 + 4 * 60000 + 3);
  const std::string expected = FromFile(cut);
  ASSERT_EQ(expected.size(), 24u + 2 * static_cast<std::size_t>(PlainOutputFrames(60000, 44100)));
  WriteFile(work() / "cut.wav", cut);
  WriteFile(work() / "ref.au", expected);
  // Told as the file is: how many bytes of the data were missing.
  const std::string told = "Tobrino: ファイルがデータの終わりより " +
                           std::to_string(4 * 40000 - 3) +
                           " バイト手前で切れています。あるところまでを変換しました\n";
  EXPECT_EQ(Shell("cat cut.wav | \"$T\" -o p.au - && cmp p.au ref.au && echo same"), told + "same");
}

TEST_F(Streams, ZerosOnTheStandardInputAreRefusedAtOnceInLittleMemory) {
  // Not a WAV file: told before anything more than the header is read, in
  // the memory of the program itself.
  const auto start = Clock::now();
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    const int zero = open("/dev/zero", O_RDONLY);
    const int null = open("/dev/null", O_WRONLY);
    dup2(zero, 0);
    dup2(null, 1);
    dup2(err[1], 2);
    close(err[0]);
    execl(binary().c_str(), binary().c_str(), "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(err[0]);
  int status = 0;
  rusage usage{};
  ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(text, "Tobrino: ファイルがウェーブファイルでないか、壊れています。\n");
  EXPECT_LT(seconds, 10.0);
  EXPECT_LT(usage.ru_maxrss, 64 * 1024);  // KiB
}

TEST_F(Streams, ARecordingLeftWithoutItsSizesIsReadToItsEnd) {
  // A recorder that stopped before it wrote the sizes leaves 0 in them (one
  // writing to a pipe leaves 0xFFFFFFFF): the samples run to the end of the
  // file, as if the sizes had been written.
  Settings(0, 0, 1);
  const std::string whole = Layout(2, 22050, 16, 30000);
  const std::string expected = FromFile(whole);
  for (const std::uint32_t size : {0u, 0xFFFFFFFFu}) {
    std::string left = whole;
    for (int i = 0; i < 4; ++i) {
      left[4 + i] = static_cast<char>(size >> (8 * i));   // the RIFF size
      left[40 + i] = static_cast<char>(size >> (8 * i));  // the data size
    }
    EXPECT_TRUE(FromFile(left) == expected) << size;
    // Through a pipe into a file: the header's sizes are set at the end.
    WriteFile(work() / "left.wav", left);
    WriteFile(work() / "ref.au", expected);
    EXPECT_EQ(Shell("cat left.wav | \"$T\" -o p.au - && cmp p.au ref.au && echo same"), "same")
        << size;
    // ... and into a pipe, where nothing can be taken back: the size the AU
    // format keeps for one not known, then the same samples.
    const std::string streamed = Shell("cat left.wav | \"$T\" - | od -An -tx1 -N12 | tr -d ' '");
    EXPECT_EQ(streamed, "2e736e6400000018ffffffff") << size;
    EXPECT_EQ(Shell("tail -c +25 ref.au > samples && cat left.wav | \"$T\" - | tail -c +25 | "
                    "cmp - samples && echo same"),
              "same")
        << size;
  }
}

// The same samples as 16-bit PCM: a player's decoding of G.711 bytes by the
// standard's tables.
TEST_F(Streams, TelephoneCodingsConvertAsTheirDecodedSamples) {
  Settings(0, 0, 0);
  std::string bytes;
  for (int i = 0; i < 24000; ++i) bytes += static_cast<char>((i * 97 + i / 256) & 0xFF);
  for (const std::uint16_t tag : {6, 7}) {
    for (const bool extensible : {false, true}) {
      WavFields g = extensible ? ExtensibleFields(tag, 8, 1) : WavFields{};
      g.formatTag = extensible ? 0xFFFE : tag;
      g.bits = 8;
      g.rate = 8000;
      g.data = bytes;
      WavFields pcm;
      pcm.rate = 8000;
      std::vector<std::int16_t> decoded;
      for (const char b : bytes) {
        const auto u = static_cast<std::uint8_t>(b);
        decoded.push_back(
            static_cast<std::int16_t>(tag == 7 ? TableMuLawDecoded(u) : TableALawDecoded(u)));
      }
      pcm.data = Samples16(decoded);
      for (const char* options : {"", "--standard"}) {
        const std::string au = FromFile(MakeWav(g), options);
        if (tag == 7 && std::string(options) == "--standard") {
          // At 8000 Hz the standard output keeps µ-law bytes as they stand
          // (0x7F too, which decodes as the 0 that codes as 0xFF).
          EXPECT_TRUE(au.substr(24) == bytes) << (extensible ? "extensible " : "") << options;
          continue;
        }
        EXPECT_TRUE(au == FromFile(MakeWav(pcm), options))
            << tag << (extensible ? " extensible " : " ") << options;
      }
    }
  }
}

TEST_F(Streams, SixChannelsMixIntoTheirMean) {
  // The mean of the six, truncated toward zero, as a mono file of those
  // means converts.
  Settings(0, 0, 1);
  std::vector<std::int16_t> six, means;
  for (int k = 0; k < 20000; ++k) {
    int sum = 0;
    for (int c = 0; c < 6; ++c) {
      const auto v = static_cast<std::int16_t>(((k * 131 + c * 7919) % 65536) - 32768);
      six.push_back(v);
      sum += v;
    }
    means.push_back(static_cast<std::int16_t>(sum / 6));
  }
  WavFields s;
  s.channels = 6;
  s.rate = 48000;
  s.data = Samples16(six);
  WavFields m;
  m.rate = 48000;
  m.data = Samples16(means);
  const std::string mixed = FromFile(MakeWav(s));
  EXPECT_EQ(mixed.substr(20, 4), std::string("\0\0\0\1", 4));  // one channel
  EXPECT_TRUE(mixed == FromFile(MakeWav(m)));
}

TEST_F(Streams, AnAbortOrARefusedSaveLeavesNothingPending) {
  // The AU file goes to a pending file as it is made: stopped, or not to be
  // saved, nothing of it stays.
  WriteFile(work() / "slow.wav", SlowWav());
  {
    // Stopped once its pending file has some of the AU file in it.
    const Finished f = RunDetached(work().string(), Command({"slow.wav"}), [&](pid_t pid) {
      for (int i = 0; i < 500 && Pending().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      kill(pid, SIGTERM);
    });
    EXPECT_EQ(f.exitCode, 1) << f.err;
  }
  EXPECT_EQ(Pending(), std::vector<std::string>{});
  EXPECT_EQ(Listing(), std::vector<std::string>{"slow.wav"});
  // An existing AU file, asked about, and no terminal to answer: kept.
  Settings(1, 0, 1);
  WriteFile(work() / "a.wav", Layout(2, 44100, 16, 50000));
  WriteFile(work() / "a.au", "the user's own");
  Run({"a.wav"});
  EXPECT_EQ(ReadFile(work() / "a.au"), "the user's own");
  EXPECT_EQ(Pending(), std::vector<std::string>{});
}

TEST_F(Streams, FewBytesThatAskForMuchWorkTakeAMoment) {
  // 32767 channels of 2 frames (65,578 bytes) and of 200 (6.5 MB), at
  // 2^31 - 1 Hz, at the highest rate the standard output takes and at
  // 44.1 kHz: the frames are read once for all channels, the filter designed
  // once, its taps far beyond the input summed as one. Above that rate the
  // standard output is refused, whatever the input's length.
  const struct {
    std::size_t frames;
    std::uint32_t rate;
  } inputs[] = {{2, 0x7FFFFFFF}, {200, 0x7FFFFFFF}, {200, kMaxStandardRate}, {200, 44100}};
  for (const auto& in : inputs) {
    WavFields h;
    h.bits = 8;
    h.channels = 32767;
    h.rate = in.rate;
    h.data.assign(32767 * in.frames, '\0');
    for (std::size_t i = 0; i < h.data.size(); ++i) h.data[i] = static_cast<char>(i * 37);
    WriteFile(work() / "h.wav", MakeWav(h));
    for (const int mono : {0, 1}) {
      for (const std::string options : {"", "--standard"}) {
        Settings(0, 0, mono);
        const auto start = Clock::now();
        const std::string exit = Shell("\"$T\" " + options + " h.wav; echo $?");
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const std::string what = std::to_string(in.frames) + " frames at " +
                                 std::to_string(in.rate) + " Hz, mix " + std::to_string(mono) +
                                 " " + options;
        EXPECT_LT(seconds, 10.0) << what;
        if (!options.empty() && in.rate > static_cast<std::uint32_t>(kMaxStandardRate)) {
          EXPECT_EQ(exit, std::string("Tobrino: h.wav: ") + expected::kUnsupported +
                              ": サンプリング周波数 2147483647 Hz (標準の μ-law は 200000000 Hz "
                              "まで)\n1")
              << what;
          EXPECT_FALSE(fs::exists(work() / "h.au")) << what;
          continue;
        }
        EXPECT_EQ(exit, "0") << what;
        const std::size_t channels = mono ? 1 : 32767;
        EXPECT_EQ(fs::file_size(work() / "h.au"),
                  24 + channels * static_cast<std::size_t>(
                                      PlainOutputFrames(static_cast<std::int32_t>(in.frames),
                                                        static_cast<std::int32_t>(in.rate))))
            << what;
        fs::remove(work() / "h.au");
      }
    }
  }
}

TEST_F(Streams, AWindowTooLargeForMemoryIsTheOutOfMemoryRefusal) {
  // 4095 channels of 64-bit floats at 384 kHz, with the standard output: the
  // filter would hold more than 64 MiB of frames at once, where the input has
  // them. A file of three frames has not, nor has a stream of those bytes
  // whose header claims 2 GB: both are converted, to the same bytes. A file
  // of 2048 frames (64 MiB: a window would hold all of them and one more),
  // and a stream of those bytes, are refused before anything is written.
  Settings(0, 0, 0);
  WavFields h;
  h.formatTag = 3;
  h.bits = 64;
  h.channels = 4095;
  h.rate = 384000;
  h.data.assign(4095 * 8 * 3, '\0');
  h.dataSize = 0x7FFFFFF0;
  const std::string head = MakeWav(h);
  WriteFile(work() / "big.wav", head);
  // Each told that it ends before its data does.
  auto cutShort = [](std::size_t present) {
    return "ファイルがデータの終わりより " + std::to_string(0x7FFFFFF0 - present) +
           " バイト手前で切れています。あるところまでを変換しました\n";
  };
  EXPECT_EQ(Shell("\"$T\" --standard big.wav; echo $?"),
            "Tobrino: big.wav: " + cutShort(h.data.size()) + "0");
  EXPECT_EQ(
      Shell("cat big.wav | \"$T\" --standard -o piped.au - && cmp piped.au big.au && echo same"),
      "Tobrino: " + cutShort(h.data.size()) + "same");
  fs::remove(work() / "piped.au");
  WriteFile(work() / "long.wav", head);
  fs::resize_file(work() / "long.wav", head.size() - h.data.size() + std::size_t{4095 * 8} * 2048);
  EXPECT_EQ(Shell("\"$T\" --standard long.wav; echo $?"),
            "Tobrino: long.wav: メモリが不足しています。\n1");
  EXPECT_EQ(Shell("cat long.wav | \"$T\" --standard -o piped.au -; echo $?"),
            "Tobrino: メモリが不足しています。\n1");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"big.au", "big.wav", "long.wav"}));
  // The interpolation reads two frames at a time.
  EXPECT_EQ(Shell("cat long.wav | \"$T\" -o piped.au -; echo $?"),
            "Tobrino: " + cutShort(std::size_t{4095 * 8} * 2048) + "0");
}

}  // namespace
}  // namespace tobrino::testing
