// Abort requests from another thread while the run converts, as the progress
// window makes them: the window's thread sets stopRequested and reads
// ProgressWidth while the run's thread converts. Built and run under the
// thread sanitizer as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "conversion/run.h"
#include "tests/support/expected_texts.h"
#include "tests/support/fake_platform.h"
#include "tests/support/wav_builder.h"

namespace tobrino::testing {
namespace {

const std::string kAbortBox = Box(box::kYesNo, expected::kAbortQuestion);

// 16-bit stereo, 25000 frames: the bar has three milestones in each channel.
std::string StereoInput() {
  return SteppedWav16(2, 11025, 25000);
}

// The progress window's side: a thread that keeps making abort requests and
// reads the bar's width as a repaint does. The run's thread can also ask it
// for one request made after everything the run has done so far (Serve), so
// that the next abort check is certain to find one.
class AbortRequests {
 public:
  explicit AbortRequests(WindowsHost& host) : host_(host) {
    thread_ = std::thread([this] { Loop(); });
  }
  ~AbortRequests() { Stop(); }

  void Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }

  // Called on the run's thread; returns once a request has been made that
  // happens after this call began.
  void Serve() {
    const std::uint64_t token = ++lastToken_;
    wanted_.store(token, std::memory_order_release);
    while (served_.load(std::memory_order_acquire) != token) std::this_thread::yield();
  }

  std::uint64_t requests() const { return requests_.load(); }
  bool widthFell() const { return widthFell_.load(); }
  std::int32_t widestSeen() const { return widest_.load(); }

 private:
  void Loop() {
    std::int32_t last = 0;
    while (!stop_.load(std::memory_order_relaxed)) {
      const std::uint64_t token = wanted_.load(std::memory_order_acquire);
      host_.stopRequested.store(true, std::memory_order_relaxed);
      served_.store(token, std::memory_order_release);
      requests_.fetch_add(1, std::memory_order_relaxed);
      const std::int32_t width = host_.ProgressWidth.load(std::memory_order_relaxed);
      if (width < last) widthFell_.store(true);
      last = width;
      if (width > widest_.load()) widest_.store(width);
      std::this_thread::yield();
    }
  }

  WindowsHost& host_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> wanted_{0};
  std::atomic<std::uint64_t> served_{0};
  std::atomic<std::uint64_t> requests_{0};
  std::atomic<bool> widthFell_{false};
  std::atomic<std::int32_t> widest_{0};
  std::uint64_t lastToken_ = 0;  // the run's thread only
};

// 8-bit mono at 1000 Hz, 140000 frames: more than a million outputs in one
// channel, and fourteen milestones.
std::string LongMonoInput() {
  WavFields s;
  s.bits = 8;
  s.rate = 1000;
  std::string data(140000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 131) & 0xFF);
  s.data = data;
  return MakeWav(s);
}

// One conversion of `wav` while abort requests arrive from another thread,
// every question answered with `answer`. Before the first frame and after
// every milestone the run waits for a fresh request, so questions are certain
// to come.
struct AbortedConversion {
  AbortedConversion(const std::string& wav, int answer) {
    platform.files.files["voice.wav"] = wav;
    platform.files.files["voice.au"] = "the user's old file";
    WindowsRun run(platform, RunSettings{0, 1, 0});
    AbortRequests requests(run.host);
    platform.afterCall = [&](const std::string& call) {
      if (call == kAbortBox) {
        ++questions;
        platform.answers.push_back(answer);
      }
      if (call.rfind("bar ", 0) == 0) requests.Serve();
    };
    run.ConversionRun("voice.wav");
    requests.Stop();
    platform.afterCall = nullptr;
    ending = run.ending;
    requestsMade = requests.requests();
    widthFell = requests.widthFell();
    widestSeen = requests.widestSeen();
  }

  FakePlatform platform;
  RunEnding ending = RunEnding::kNone;
  int questions = 0;
  std::uint64_t requestsMade = 0;
  bool widthFell = false;
  std::int32_t widestSeen = 0;
};

// The file that a run without any abort request writes.
std::string UninterruptedOutput(const std::string& wav) {
  FakePlatform platform;
  platform.files.files["voice.wav"] = wav;
  WindowsRun run(platform, RunSettings{0, 1, 0});
  run.ConversionRun("voice.wav");
  EXPECT_EQ(run.ending, RunEnding::kFinished);
  return platform.files.files.at("voice.au");
}

TEST(RunThreading, UninterruptedRunsWriteTheWholeFile) {
  // 25000 frames at 11025 Hz: 18141 output frames of 2 channels after the header.
  EXPECT_EQ(UninterruptedOutput(StereoInput()).size(), 24u + 18141u * 2u);
  EXPECT_EQ(UninterruptedOutput(LongMonoInput()).size(), 24u + 1120001u);
}

TEST(RunThreading, RequestsAnsweredNoLeaveTheFileAsAnUninterruptedRunWritesIt) {
  const struct {
    const char* what;
    std::string wav;
    int questions;  // at least: one before the first frame, one after each milestone
  } cases[] = {
      // Both channels come from one reading of the frames: the milestones
      // at frames 0, 10000 and 20000, once (once for each channel while each
      // had a pass of its own).
      {"16-bit stereo, 25000 frames", StereoInput(), 1 + 3},
      {"8-bit mono, a million outputs", LongMonoInput(), 1 + 14},
  };
  for (const auto& c : cases) {
    const AbortedConversion a(c.wav, box::kIdNo);
    EXPECT_EQ(a.ending, RunEnding::kFinished) << c.what;
    EXPECT_GE(a.questions, c.questions) << c.what;
    EXPECT_GE(a.requestsMade, static_cast<std::uint64_t>(c.questions)) << c.what;
    EXPECT_TRUE(a.platform.files.files.at("voice.au") == UninterruptedOutput(c.wav)) << c.what;
    EXPECT_EQ(a.platform.endCount, 1) << c.what;
    EXPECT_EQ(CallsStartingWith(a.platform.calls, "box ").back(),
              Box(box::kOk, expected::kFinished))
        << c.what;
    EXPECT_FALSE(a.widthFell) << c.what << ": the bar's width went back while the run went on";
    EXPECT_LE(a.widestSeen, 289) << c.what;
  }
}

TEST(RunThreading, RequestAnsweredYesWritesNothing) {
  const AbortedConversion a(StereoInput(), box::kIdYes);
  EXPECT_EQ(a.ending, RunEnding::kAborted);
  EXPECT_EQ(a.questions, 1);
  EXPECT_EQ(CallsStartingWith(a.platform.calls, "box "), std::vector<std::string>{kAbortBox});
  EXPECT_EQ(a.platform.endCount, 1);
  EXPECT_EQ(a.platform.files.files.size(), 2u);
  EXPECT_EQ(a.platform.files.files.at("voice.au"), "the user's old file");
  // The AU file being written is given up: no name ever showed it.
  for (const std::string& entry : a.platform.files.log) {
    EXPECT_NE(entry.rfind("place ", 0), 0u) << "the aborted run named a file: " << entry;
  }
  EXPECT_EQ(a.platform.files.pending, 0);
  EXPECT_FALSE(a.widthFell);
}

// The bytes of a stream that arrive only as the test lets them come: a read
// waits for them, as a pipe's does, ReadWithin no longer than it is told.
class HeldBack {
 public:
  explicit HeldBack(std::string bytes) : bytes_(std::move(bytes)) {}

  void Release(std::size_t upTo) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      released_ = std::max(released_, std::min(upTo, bytes_.size()));
    }
    arrived_.notify_all();
  }
  std::size_t size() const { return bytes_.size(); }
  // How many reads ran out of time waiting, and how far the stream was read.
  int timedOut() const { return timedOut_.load(); }
  std::size_t position() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return position_;
  }

  std::int64_t Give(void* into, std::size_t bytes, std::chrono::milliseconds most, bool& ended) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto enough = [&] {
      return released_ - position_ >= bytes || released_ == bytes_.size();
    };
    if (!arrived_.wait_for(lock, most, enough)) ++timedOut_;
    const std::size_t n = std::min(bytes, released_ - position_);
    std::memcpy(into, bytes_.data() + position_, n);
    position_ += n;
    ended = n < bytes && position_ == bytes_.size();
    return static_cast<std::int64_t>(n);
  }

 private:
  const std::string bytes_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::size_t released_ = 0;
  std::size_t position_ = 0;
  std::atomic<int> timedOut_{0};
};

// A file system whose in.wav is the held-back stream; the AU file goes to
// `files`.
class HeldBackInput final : public FileSystem {
 public:
  HeldBackInput(HeldBack& input, FakeFileSystem& files) : input_(input), files_(files) {}
  std::unique_ptr<ByteSource> OpenForReading(const char*, OpenFailure& failure) override {
    failure = OpenFailure{};
    return std::make_unique<Source>(input_);
  }
  std::optional<std::string> Existing(const char* path, Naming naming) override {
    return files_.Existing(path, naming);
  }
  std::optional<FileIdentity> IdentityOf(const char*) override { return std::nullopt; }
  std::unique_ptr<PendingFile> NewFileFor(const char* target, Naming naming,
                                          std::string& why) override {
    return files_.NewFileFor(target, naming, why);
  }

 private:
  class Source final : public ByteSource {
   public:
    explicit Source(HeldBack& input) : input_(input) {}
    // A read that waits as long as it takes, up to a few seconds, so that a
    // run that never asks in between ends nevertheless.
    std::int64_t Read(void* into, std::size_t bytes) override {
      bool ended = false;
      return input_.Give(into, bytes, std::chrono::seconds(3), ended);
    }
    std::int64_t ReadWithin(void* into, std::size_t bytes, int milliseconds, bool& ended) override {
      return input_.Give(into, bytes, std::chrono::milliseconds(milliseconds), ended);
    }
    bool Move(std::int64_t) override { return false; }
    std::int64_t Position() override { return 0; }
    std::int64_t Size() override { return -1; }
    std::int64_t ReadAt(std::int64_t, void*, std::size_t) override { return -1; }
    bool Seekable() override { return false; }

   private:
    HeldBack& input_;
  };

  HeldBack& input_;
  FakeFileSystem& files_;
};

TEST(RunThreading, AStreamThatKeepsTheRunWaitingIsAskedAtOnce) {
  // 16-bit stereo mixed, 3 s of it: several windows, half of them held back.
  // The request is asked while the run waits for the rest, long before it
  // comes; No goes on where it was and writes what the whole file writes,
  // Yes stops at once, the rest never read.
  const std::string wav = SteppedWav16(2, 44100, 132300);
  FakePlatform whole;
  whole.files.files["in.wav"] = wav;
  WindowsRun wholeRun(whole, RunSettings{0, 0, 1});
  wholeRun.ConversionRun("in.wav");
  ASSERT_EQ(wholeRun.ending, RunEnding::kFinished);

  using Clock = std::chrono::steady_clock;
  for (const int answer : {box::kIdNo, box::kIdYes}) {
    HeldBack input(wav);
    input.Release(wav.size() / 2);
    FakePlatform platform;
    HeldBackInput files(input, platform.files);
    WindowsRun run(platform, RunSettings{0, 0, 1}, &files);
    std::atomic<std::int64_t> askedAfter{-1};  // ms from the request to the question
    std::atomic<bool> allReleased{false};
    std::atomic<Clock::rep> requested{0};  // when the request was made
    platform.afterCall = [&](const std::string& call) {
      if (call != kAbortBox) return;
      const Clock::duration waited =
          Clock::now().time_since_epoch() - Clock::duration(requested.load());
      askedAfter.store(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count());
      allReleased.store(input.position() >= input.size());
      platform.answers.push_back(answer);
      if (answer == box::kIdNo) input.Release(input.size());
    };
    std::thread waiting([&] {
      // Once the run has waited for the rest, the request.
      while (input.timedOut() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      requested.store(Clock::now().time_since_epoch().count());
      run.stopRequested.store(true);
    });
    run.ConversionRun("in.wav");
    waiting.join();
    ASSERT_GE(askedAfter.load(), 0) << answer;
    EXPECT_LT(askedAfter.load(), 2000) << answer;
    EXPECT_FALSE(allReleased.load()) << answer;
    if (answer == box::kIdNo) {
      EXPECT_EQ(run.ending, RunEnding::kFinished);
      EXPECT_TRUE(platform.files.files.at("in.au") == whole.files.files.at("in.au"));
    } else {
      EXPECT_EQ(run.ending, RunEnding::kAborted);
      EXPECT_EQ(platform.files.files.count("in.au"), 0u);
      EXPECT_EQ(platform.files.pending, 0);
      EXPECT_LT(input.position(), input.size());
    }
  }
}

}  // namespace
}  // namespace tobrino::testing
