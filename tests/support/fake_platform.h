// A scripted platform for the conversion run: files in memory, and the
// window system's calls that the Windows program renders the run's intents
// with, recorded in order and answered from scripts. WindowsRun runs the
// conversion through that rendering.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "conversion/platform.h"
#include "conversion/run.h"
#include "frontend/window_calls.h"
#include "frontend/window_host.h"
#include "platform/threads.h"

namespace tobrino::testing {

inline constexpr WindowRef kProgressWindow = 0x100;
inline constexpr WindowRef kProgressFrame = 0x200;
inline constexpr SurfaceRef kSurface = 0x300;

inline std::string Hex(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%X", v);
  return b;
}

// Files in memory, with failures to order. An AU file goes into a pending
// file, as the platforms write it, and takes its name only when placed;
// until then, and after a failure, the name holds what it held. The run may
// call it from several threads at once (files converted side by side); the
// tests set it up before a run and look at it after.
class FakeFileSystem final : public FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::set<std::string> unreadable;   // exists, but cannot be opened
  std::set<std::string> locked;       // cannot be written beside or under that name
  std::set<std::string> noCreate;     // nothing can be created there (no right)
  std::set<std::string> writeLocked;  // cannot be replaced (read-only, held open)
  std::set<std::string> otherDisk;    // a pending file cannot be moved there
  std::set<std::string> streams;      // read as a pipe gives them: once, in order
  std::set<std::string> waitForTurn;  // not to be converted ahead of their turn
  // Reads that reach this byte of the file fail (as a bad sector fails
  // them), the platform's words for it `reason`.
  std::map<std::string, std::size_t> failReadsAt;
  std::map<std::string, std::string> sameFileAs;  // a name and the file it leads to
  std::function<void()> onOpen;                   // called when a file is opened for reading
  std::optional<std::size_t> diskSpace;  // bytes that fit, pending and placed files together
  bool failClose = false;                // giving a pending file its name fails
  std::string reason;                    // the platform's words for every failure
  // "open x", "exists x", "new x" (a pending file for x), "write N",
  // "place x", then "committed x" or "discarded x" (for the target).
  std::vector<std::string> log;
  int openSources = 0;                     // sources not yet destroyed
  std::atomic<std::int64_t> bytesRead{0};  // by every source, from any thread

  std::unique_ptr<ByteSource> OpenForReading(const char* path, OpenFailure& failure) override;
  std::optional<std::string> Existing(const char* path, Naming naming) override;
  std::optional<FileIdentity> IdentityOf(const char* path) override;
  std::unique_ptr<PendingFile> NewFileFor(const char* target, Naming naming,
                                          std::string& why) override;
  // Every file the test does not keep for its turn; a stream's reading then
  // waits for its turn after its header.
  bool MayConvertEarly(const char* wavPath, const char*) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return waitForTurn.count(wavPath) == 0;
  }
  // Whether `entry` is in the log yet, looked at while a run goes on.
  bool Logged(const std::string& entry) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::find(log.begin(), log.end(), entry) != log.end();
  }
  // The pending files not yet placed or removed, and the most at once.
  int pending = 0;
  int mostPending = 0;

 private:
  class Source;
  class Pending;
  void Log(std::string entry) {
    const std::lock_guard<std::mutex> lock(mutex_);
    log.push_back(std::move(entry));
  }
  std::mutex mutex_;
  std::size_t used_ = 0;
};

class FakeFileSystem::Source final : public ByteSource {
 public:
  Source(FakeFileSystem& fs, std::string data, bool stream = false,
         std::size_t failAt = std::string::npos)
      : fs_(fs), data_(std::move(data)), stream_(stream), failAt_(failAt) {
    const std::lock_guard<std::mutex> lock(fs_.mutex_);
    ++fs_.openSources;
  }
  ~Source() override {
    const std::lock_guard<std::mutex> lock(fs_.mutex_);
    --fs_.openSources;
  }
  bool Seekable() override { return !stream_; }
  std::int64_t Read(void* into, std::size_t bytes) override {
    std::size_t n = 0;
    if (position_ < static_cast<std::int64_t>(data_.size())) {
      n = std::min(bytes, data_.size() - static_cast<std::size_t>(position_));
      if (Fails(static_cast<std::size_t>(position_), n)) return -1;
      data_.copy(static_cast<char*>(into), n, static_cast<std::size_t>(position_));
    }
    position_ += static_cast<std::int64_t>(n);
    fs_.bytesRead += static_cast<std::int64_t>(n);
    return static_cast<std::int64_t>(n);
  }
  bool Move(std::int64_t distance) override {
    if (stream_ || position_ + distance < 0) return false;
    position_ += distance;
    return true;
  }
  std::int64_t Position() override { return position_; }
  std::int64_t Size() override { return stream_ ? -1 : static_cast<std::int64_t>(data_.size()); }
  std::int64_t ReadAt(std::int64_t offset, void* into, std::size_t bytes) override {
    if (stream_) return -1;
    if (offset < 0 || offset >= static_cast<std::int64_t>(data_.size())) return 0;
    const std::size_t n = std::min(bytes, data_.size() - static_cast<std::size_t>(offset));
    if (Fails(static_cast<std::size_t>(offset), n)) return -1;
    data_.copy(static_cast<char*>(into), n, static_cast<std::size_t>(offset));
    fs_.bytesRead += static_cast<std::int64_t>(n);
    return static_cast<std::int64_t>(n);
  }
  std::optional<std::string> ReadFailure() override {
    if (!failed_) return std::nullopt;
    return fs_.reason;
  }

 private:
  // Whether a read of `n` bytes from `at` reaches the byte that fails.
  bool Fails(std::size_t at, std::size_t n) {
    if (failAt_ == std::string::npos || at + n <= failAt_) return false;
    failed_ = true;
    return true;
  }

  FakeFileSystem& fs_;
  std::string data_;
  bool stream_;
  std::size_t failAt_;
  std::atomic<bool> failed_{false};
  std::int64_t position_ = 0;
};

class FakeFileSystem::Pending final : public PendingFile {
 public:
  Pending(FakeFileSystem& fs, std::string target) : fs_(fs), target_(std::move(target)) {
    // Made under the file system's lock.
    fs_.mostPending = std::max(fs_.mostPending, ++fs_.pending);
  }
  ~Pending() override {
    const std::lock_guard<std::mutex> lock(fs_.mutex_);
    --fs_.pending;
    if (!placed_) {
      fs_.log.push_back("discarded " + target_);
      fs_.used_ -= staged_.size();  // its room is free again
    }
  }
  bool Write(const void* data, std::size_t bytes) override {
    const std::lock_guard<std::mutex> lock(fs_.mutex_);
    fs_.log.push_back("write " + std::to_string(bytes));
    std::size_t n = bytes;
    if (fs_.diskSpace) n = std::min(n, *fs_.diskSpace - std::min(*fs_.diskSpace, fs_.used_));
    staged_.append(static_cast<const char*>(data), n);
    fs_.used_ += n;
    return n == bytes;
  }
  bool ReadBack(std::uint64_t offset, void* into, std::size_t bytes) override {
    if (offset + bytes > staged_.size()) return false;
    staged_.copy(static_cast<char*>(into), bytes, static_cast<std::size_t>(offset));
    return true;
  }
  Placing PutInPlace(const char* path, Naming) override {
    const std::lock_guard<std::mutex> lock(fs_.mutex_);
    fs_.log.push_back(std::string("place ") + path);
    Placing placing;
    placing.reason = fs_.reason;
    if (fs_.otherDisk.count(path)) {
      placing.status = Placing::Status::kElsewhere;
      return placing;
    }
    const bool blocked = fs_.locked.count(path) || fs_.writeLocked.count(path) ||
                         (fs_.noCreate.count(path) && fs_.files.count(path) == 0);
    if (blocked || fs_.failClose) return placing;
    fs_.files[path] = staged_;
    fs_.log.push_back(std::string("committed ") + path);
    placed_ = true;
    placing.status = Placing::Status::kPlaced;
    placing.reason.clear();
    return placing;
  }
  std::string FailureReason() override { return fs_.reason; }
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t bytes) override {
    const std::lock_guard<std::mutex> lock(fs_.mutex_);
    fs_.log.push_back("write at " + std::to_string(offset) + " " + std::to_string(bytes));
    if (offset + bytes > staged_.size()) return false;
    staged_.replace(static_cast<std::size_t>(offset), bytes, static_cast<const char*>(data), bytes);
    return true;
  }

 private:
  FakeFileSystem& fs_;
  std::string target_;
  std::string staged_;
  bool placed_ = false;
};

inline std::unique_ptr<ByteSource> FakeFileSystem::OpenForReading(const char* path,
                                                                  OpenFailure& failure) {
  Log(std::string("open ") + path);
  if (onOpen) onOpen();
  std::string data;
  bool stream = false;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    auto it = files.find(path);
    if (it == files.end()) {
      failure.kind = OpenFailure::Kind::kNotFound;
      return nullptr;
    }
    if (unreadable.count(path)) {
      failure.kind = OpenFailure::Kind::kOther;
      failure.reason = reason;
      return nullptr;
    }
    data = it->second;
    stream = streams.count(path) > 0;
  }
  failure = OpenFailure{};
  std::size_t failAt = std::string::npos;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto failing = failReadsAt.find(path);
    if (failing != failReadsAt.end()) failAt = failing->second;
  }
  return std::make_unique<Source>(*this, std::move(data), stream, failAt);
}

inline std::optional<std::string> FakeFileSystem::Existing(const char* path, Naming) {
  const std::lock_guard<std::mutex> lock(mutex_);
  log.push_back(std::string("exists ") + path);
  if (files.count(path) == 0) return std::nullopt;
  return std::string(path);
}

inline std::optional<FileIdentity> FakeFileSystem::IdentityOf(const char* path) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (files.count(path) == 0) return std::nullopt;
  const auto alias = sameFileAs.find(path);
  const std::string& file = alias == sameFileAs.end() ? std::string(path) : alias->second;
  return FileIdentity{0, std::hash<std::string>{}(file)};
}

inline std::unique_ptr<PendingFile> FakeFileSystem::NewFileFor(const char* target, Naming,
                                                               std::string& why) {
  const std::lock_guard<std::mutex> lock(mutex_);
  log.push_back(std::string("new ") + target);
  if (locked.count(target) || noCreate.count(target)) {
    why = reason;
    return nullptr;
  }
  return std::make_unique<Pending>(*this, target);
}

// The window system side: boxes, the Save As dialog, drawing, the window.
class FakePlatform final : public UserDialogs, public BarCanvas, public ProgressWindowOps {
 public:
  // Every call in order, for example
  //   "box owner=0x100 style=0x30 caption=Tobrino text=..."
  //   "bar 0,0,57,25"   (the rectangle; pens and brushes go to `drawing`)
  //   "erase 1,1,288,24" (the frame's inside painted in the background)
  std::vector<std::string> calls;
  std::vector<std::string> drawing;  // the drawing calls in detail
  std::deque<int> answers;           // for message boxes that ask
  // For the Save As dialog: a name to choose, or nullopt to cancel.
  std::deque<std::optional<std::string>> saveNames;
  std::vector<SaveAsRequest> saveRequests;  // as the dialog received them
  std::vector<std::string> saveFilters;     // each request's whole filter list
  // Called after each recorded call, to act as the user or the window thread.
  std::function<void(const std::string&)> afterCall;
  FrameRect frame{0, 0, 289, 25};
  int endCount = 0;
  bool recordMilestones = true;

  FakeFileSystem files;
  SystemThreads threads;

  WindowCalls Calls() { return WindowCalls{*this, *this, *this}; }

  void Record(std::string call) {
    calls.push_back(call);
    if (afterCall) afterCall(call);
  }

  int ShowMessage(WindowRef owner, const char* text, const char* caption,
                  std::uint32_t style) override {
    Record("box owner=" + Hex(static_cast<std::uint32_t>(owner)) + " style=" + Hex(style) +
           " caption=" + caption + " text=" + text);
    if ((style & 0xF) == 0) return box::kIdOk;
    if (answers.empty()) return box::kIdCancel;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }

  bool ChooseSaveName(const SaveAsRequest& request) override {
    saveRequests.push_back(request);
    const char* f = request.filter;
    std::string filter;
    while (*f) {
      filter += f;
      filter += '|';
      f += std::strlen(f) + 1;
    }
    saveFilters.push_back(filter);
    Record("saveas owner=" + Hex(static_cast<std::uint32_t>(request.owner)) +
           " name=" + request.file);
    if (saveNames.empty() || !saveNames.front()) {
      if (!saveNames.empty()) saveNames.pop_front();
      return false;
    }
    const std::string name = *saveNames.front();
    saveNames.pop_front();
    std::snprintf(request.file, request.fileCapacity, "%s", name.c_str());
    return true;
  }

  SurfaceRef GetSurface(WindowRef frameWindow) override {
    Record("surface " + Hex(static_cast<std::uint32_t>(frameWindow)));
    return kSurface;
  }
  void ReleaseSurface(WindowRef frameWindow, SurfaceRef surface) override {
    Record("release " + Hex(static_cast<std::uint32_t>(frameWindow)) + " " +
           Hex(static_cast<std::uint32_t>(surface)));
  }
  FrameRect GetClientRect(WindowRef) override { return frame; }
  DrawObjectRef CreatePen(int style, int width, std::uint32_t colour) override {
    drawing.push_back("pen " + std::to_string(style) + " " + std::to_string(width) + " " +
                      Hex(colour));
    return 0x11;
  }
  DrawObjectRef CreateSolidBrush(std::uint32_t colour) override {
    drawing.push_back("brush " + Hex(colour));
    return 0x22;
  }
  DrawObjectRef SelectObject(SurfaceRef surface, DrawObjectRef object) override {
    drawing.push_back("select " + Hex(static_cast<std::uint32_t>(surface)) + " " +
                      Hex(static_cast<std::uint32_t>(object)));
    return object == 0x11 ? 0x91 : object == 0x22 ? 0x92 : 0;
  }
  void Rectangle(SurfaceRef surface, int left, int top, int right, int bottom) override {
    drawing.push_back("rectangle " + Hex(static_cast<std::uint32_t>(surface)) + " " +
                      std::to_string(left) + "," + std::to_string(top) + "," +
                      std::to_string(right) + "," + std::to_string(bottom));
    if (recordMilestones) {
      Record("bar " + std::to_string(left) + "," + std::to_string(top) + "," +
             std::to_string(right) + "," + std::to_string(bottom));
    }
  }
  void DeleteObject(DrawObjectRef object) override {
    drawing.push_back("delete " + Hex(static_cast<std::uint32_t>(object)));
  }
  void Erase(SurfaceRef surface, int left, int top, int right, int bottom) override {
    drawing.push_back("erase " + Hex(static_cast<std::uint32_t>(surface)));
    Record("erase " + std::to_string(left) + "," + std::to_string(top) + "," +
           std::to_string(right) + "," + std::to_string(bottom));
  }

  void Pause(std::uint32_t ms) override { Record("pause " + std::to_string(ms)); }
  void Hide(WindowRef window) override {
    Record("hide " + Hex(static_cast<std::uint32_t>(window)));
  }
  void EndProgram(WindowRef window) override {
    ++endCount;
    Record("end " + Hex(static_cast<std::uint32_t>(window)));
  }
  void ShowPosition(WindowRef window, int index, int count, const char* path) override {
    Record("position " + Hex(static_cast<std::uint32_t>(window)) + " " + std::to_string(index) +
           "/" + std::to_string(count) + " " + path);
  }
};

// ConvertFiles for one file, beside itself.
inline RunOutcome ConversionRun(const RunPlatform& platform, const RunSettings& settings,
                                const std::string& wavPath) {
  return ConvertFiles(platform, settings, {ConversionJob{wavPath, {}}});
}

// The calls that begin with `prefix`.
inline std::vector<std::string> CallsStartingWith(const std::vector<std::string>& calls,
                                                  const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& c : calls) {
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  }
  return out;
}

// The calls other than bars.
inline std::vector<std::string> WithoutBars(const std::vector<std::string>& calls) {
  std::vector<std::string> out;
  for (const auto& c : calls) {
    if (c.rfind("bar ", 0) != 0) out.push_back(c);
  }
  return out;
}

inline std::string Box(std::uint32_t style, const std::string& text) {
  return "box owner=0x100 style=" + Hex(style) + " caption=Tobrino text=" + text;
}

// A run rendered as the Windows program renders it, onto the fake's record
// of calls, over its files (or others) and threads.
class WindowsRun {
 public:
  // The paths and texts are in UTF-8, their characters as wide as `charWidth`
  // says; the texts in `language`.
  WindowsRun(FakePlatform& platform, const RunSettings& settings, FileSystem* files = nullptr,
             CharWidthFn charWidth = Utf8CharWidth, Language language = Language::kJapanese)
      : host(platform.Calls(), settings.Message, UserTexts(language, NarrowEncoding{charWidth})),
        stopRequested(host.stopRequested),
        platform_(platform),
        settings_(settings),
        files_(files != nullptr ? *files : platform.files) {
    host.SetWindows(kProgressWindow, kProgressFrame);
  }

  void ConvertFiles(const std::vector<std::string>& paths) {
    std::vector<ConversionJob> jobs;
    for (const std::string& path : paths) jobs.push_back(ConversionJob{path, {}});
    ConvertJobs(jobs);
  }
  void ConvertJobs(const std::vector<ConversionJob>& jobs) {
    Threads& on = threads != nullptr ? *threads : platform_.threads;
    Take(tobrino::ConvertFiles(RunPlatform{host, files_, on, maxOutputPath, outputName}, settings_,
                               jobs));
  }
  void ConversionRun(const std::string& path) { ConvertFiles({path}); }

  WindowsHost host;
  // The progress window's side of the run: an abort request sets it.
  std::atomic<bool>& stopRequested;
  // The platform's limit and its names of output paths.
  std::size_t maxOutputPath = kMaxOutputPath;
  // The threads of the run; none: the system's.
  Threads* threads = nullptr;
  OutputNameFn outputName;
  // What the run returned.
  RunOutcome outcome;
  RunEnding ending = RunEnding::kNone;
  std::vector<FileResult> results;

 private:
  void Take(RunOutcome o) {
    outcome = std::move(o);
    ending = outcome.ending;
    results = outcome.files;
  }

  FakePlatform& platform_;
  RunSettings settings_;
  FileSystem& files_;
};

}  // namespace tobrino::testing
