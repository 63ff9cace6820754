// Converter mode against its pending files: killed at many moments of a
// replacement, the AU name holds the old file or the new one, whole, and no
// pending file outlives the next run; the pending files of the Windows
// program and of the native command, live and dead, as each sees the other's
// (a live one is locked, a dead one is removed); a link under the AU name.
// The native command runs from here as Wine starts a Unix program, through a
// shell whose end a file tells.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "box_styles.h"
#include "scenario.h"

namespace wine_e2e {
namespace {

// A path as the Unix side sees it.
std::string UnixPath(const std::string& path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  Require(toUnix != nullptr, "Wine gives the Unix names of its files");
  const std::wstring wide(path.begin(), path.end());
  char* unix = toUnix(wide.c_str());
  Require(unix != nullptr, "the Unix name of " + path);
  const std::string result = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return result;
}

// Shell commands run natively, each from a script of its own; its exit
// status lands in a file once it ends.
class Native {
 public:
  Native() : folder_(ScratchFolder("native")) { MakeEmptyFolder(folder_); }
  ~Native() { RemoveFolder(folder_); }

  // The native command, with au.ini beside it: WarnOverWrite=0, Message=0.
  static std::string Command() { return UnixPath(CurrentSession().folder) + "/native-m1/tobrino"; }

  // Starts `script`; its number, for Wait.
  int Start(const std::string& script) {
    const int n = count_++;
    const std::string file = folder_ + "\\" + std::to_string(n) + ".sh";
    WriteWholeFile(file, script + "\necho $? > '" + UnixPath(Status(n)) + ".part'\nmv '" +
                             UnixPath(Status(n)) + ".part' '" + UnixPath(Status(n)) + "'\n");
    std::string commandLine = "Z:\\bin\\sh \"" + UnixPath(file) + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    Require(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &startup, &info) != FALSE,
            "the native shell starts");
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return n;
  }
  // Waits for the end of script `n`; its exit status.
  int Wait(int n) {
    const std::string status = Status(n);
    WaitUntil([&] { return FileExists(status); }, "the native script to end");
    return std::atoi(ReadWholeFile(status).value_or("-1").c_str());
  }
  int Run(const std::string& script) { return Wait(Start(script)); }

 private:
  std::string Status(int n) const { return folder_ + "\\" + std::to_string(n) + ".status"; }

  std::string folder_;
  int count_ = 0;
};

std::vector<std::string> PendingIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& name : ListFolder(folder)) {
    if (name.rfind(".tobrino-", 0) == 0) names.push_back(name);
  }
  return names;
}

// Whether a pending file is in `folder`.
bool AnyPending(const std::string& folder) {
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((folder + "\\.tobrino-*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

double Microseconds() {
  static const double perSecond = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1e6 / perSecond;
}

// Runs the program over the folder's voice.wav, and once its pending file
// is there, ends it `delay` microseconds later; without a delay (below 0), the
// microseconds from the pending file's making to the AU file's placing (its
// size `size`).
double RunKilledAfter(const Scratch& scratch, double delay, std::int64_t size) {
  Program program(scratch.exe(), scratch.Path("voice.wav"));
  const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, program.pid());
  Require(process != nullptr, "the program can be ended");
  while (!AnyPending(scratch.folder()) && !program.Exited()) {
  }
  const double made = Microseconds();
  double placed = made;
  if (delay >= 0) {
    while (Microseconds() - made < delay) {
    }
    TerminateProcess(process, 9);
  } else {
    while (FileSize(scratch.Path("voice.au")) != size && !program.Exited()) {
    }
    placed = Microseconds();
  }
  WaitForSingleObject(process, kTimeoutMs);
  CloseHandle(process);
  return placed - made;
}

// Killed at many moments from its pending file's making to a while after
// the AU file's placing, while it replaces an existing file: the name holds the old file or the new
// one, whole; what the killed run left goes with the next run.
SCENARIO(replacement_killed) {
  const Scratch scratch(ScratchFolder("kills"), Flags{0, 0, 1});
  scratch.PutInput("voice16s", "voice.wav");
  const std::string old = "the user's old file\r\n";
  const std::optional<std::string> fresh = ReadWholeFile(ReferencePath("voice16s", 1));
  Require(fresh.has_value(), "the native reference of voice16s");
  const auto size = static_cast<std::int64_t>(fresh->size());
  double span = 0;
  for (int i = 0; i < 3; ++i) {
    scratch.Put("voice.au", old);
    span = std::max(span, RunKilledAfter(scratch, -1, size));
  }
  Note("from the pending file's making to its placing: " + std::to_string(span) + " us at most");
  span *= 2;
  constexpr int kTrials = 40;
  int olds = 0, news = 0, wrong = 0, leftOver = 0;
  for (int i = 0; i < kTrials; ++i) {
    scratch.Put("voice.au", old);
    RunKilledAfter(scratch, span * i / (kTrials - 1), size);
    const std::optional<std::string> now = ReadWholeFile(scratch.Path("voice.au"));
    if (now == old) {
      ++olds;
    } else if (now == *fresh) {
      ++news;
    } else {
      ++wrong;
      Note("after the kill " + std::to_string(i) + ", voice.au " +
           (now ? "holds " + std::to_string(now->size()) + " bytes" : "is gone"));
    }
    // Whatever the killed run left goes with the next one.
    Program again(scratch.exe(), scratch.Path("voice.wav"));
    again.WaitExit();
    if (!PendingIn(scratch.folder()).empty()) ++leftOver;
    for (const std::string& name : PendingIn(scratch.folder()))
      DeleteFileA(scratch.Path(name).c_str());
  }
  Note(std::to_string(olds) + " kills left the old file, " + std::to_string(news) + " the new one");
  ExpectEq(wrong, 0, "kills that left neither the old file nor the new one whole");
  ExpectEq(leftOver, 0, "pending files that outlived the next run");
  Expect(olds > 0 && news > 0, "the kills fell before the replacement and after it");
  ExpectReference(scratch.Path("voice.au"), "voice16s", 1, "the last run");
  scratch.ExpectFiles({"voice.au", "voice.wav"}, "after the kills");
}

// A pending file that a live run holds stays, whichever program looks; one
// that a killed run left goes with the next run of either program.
SCENARIO(pending_files_of_both_programs) {
  Native native;
  const Scratch scratch(ScratchFolder("both"), Flags{1, 0, 1});
  scratch.PutInput("voice16s", "voice.wav");
  scratch.PutInput("voice16s", "b.wav");
  const std::string folder = UnixPath(scratch.folder());
  const std::string cd = "cd '" + folder + "' && ";
  const std::string old = "the user's old file\r\n";

  // The program waits at the question with its pending file whole: the
  // native command converting beside it leaves that file alone.
  scratch.Put("voice.au", old);
  {
    Program program(scratch.exe(), scratch.Path("voice.wav"));
    const HWND progress = program.WaitProgressWindow();
    const HWND box = program.WaitMessageBox();
    const std::vector<std::string> live = PendingIn(scratch.folder());
    ExpectEq(static_cast<long long>(live.size()), 1, "the live run's pending file");
    ExpectEq(native.Run(cd + "'" + Native::Command() + "' -q b.wav"), 0, "the native run");
    Expect(PendingIn(scratch.folder()) == live, "the Windows run's file stays");
    PressButton(box, IDYES);
    ExpectQuietExit(program, progress, false, "the Windows run");
    ExpectReference(scratch.Path("voice.au"), "voice16s", 1, "the Windows run's file");
  }

  // Ended at the question, its file is dead: the native command removes it,
  // and so does the next run of the program itself.
  for (const bool nativeCleans : {true, false}) {
    const std::string what = nativeCleans ? "the native command" : "the program's next run";
    scratch.Put("voice.au", old);
    {
      Program program(scratch.exe(), scratch.Path("voice.wav"));
      program.WaitMessageBox();
    }  // ended, as TerminateProcess ends it
    ExpectEq(static_cast<long long>(PendingIn(scratch.folder()).size()), 1,
             "the killed run's pending file");
    if (nativeCleans) {
      ExpectEq(native.Run(cd + "'" + Native::Command() + "' -q b.wav"), 0, "the native run");
    } else {
      WriteWholeFile(scratch.Path("au.ini"), "[Parameters]\r\nWarnOverWrite=0\r\nMessage=0\r\n");
      Program program(scratch.exe(), scratch.Path("voice.wav"));
      program.WaitExit();
    }
    Expect(PendingIn(scratch.folder()).empty(), what + " removed the dead pending file");
  }

  // A live native run, reading a slow stream: the program converting beside
  // it leaves its pending file alone.
  const std::string header =
      std::string(
          "RIFF\xFF\xFF\xFF\xFF"
          "WAVEfmt \x10\0\0\0\x01\0\x01\0",
          24) +
      std::string("\x40\x1F\0\0\x40\x1F\0\0\x01\0\x08\0data\xFF\xFF\xFF\xFF", 20) +
      std::string(3000, '\x40');
  WriteWholeFile(ScratchFolder("native") + "\\stream.wav", header);
  const int streaming =
      native.Start(cd + "(cat '" + UnixPath(ScratchFolder("native") + "\\stream.wav") +
                   "'; sleep 4) | '" + Native::Command() + "' -q -y - -o live.au");
  WaitUntil([&] { return !PendingIn(scratch.folder()).empty(); }, "the native run's pending file");
  const std::vector<std::string> live = PendingIn(scratch.folder());
  {
    Program program(scratch.exe(), scratch.Path("voice.wav"));
    program.WaitExit();
  }
  Expect(PendingIn(scratch.folder()) == live, "the native run's file stays");
  ExpectEq(native.Wait(streaming), 0, "the native run from a stream");
  ExpectEq(FileSize(scratch.Path("live.au")), 24 + 3001, "the native run's AU file");

  // What a killed run of either program left: no lock on it.
  scratch.Put(".tobrino-4000000-0123456789abcdef.tmp", "left behind");
  scratch.Put(".tobrino-x-1.tmp", "not a pending name");
  {
    Program program(scratch.exe(), scratch.Path("voice.wav"));
    program.WaitExit();
  }
  scratch.ExpectFiles({".tobrino-x-1.tmp", "b.au", "b.wav", "live.au", "voice.au", "voice.wav"},
                      "the dead file removed, the rest kept");
}

// A link under the AU name is replaced as a name: the link goes, the file it
// led to stays as it was.
SCENARIO(link_under_the_name) {
  Native native;
  const Scratch scratch(ScratchFolder("link"), Flags{0, 0, 1});
  scratch.PutInput("voice16s", "voice.wav");
  const std::string cd = "cd '" + UnixPath(scratch.folder()) + "' && ";
  scratch.Put("real.au", "the file the link leads to");
  ExpectEq(native.Run(cd + "ln -s real.au voice.au"), 0, "the link made");
  {
    Program program(scratch.exe(), scratch.Path("voice.wav"));
    program.WaitExit();
  }
  ExpectEq(native.Run(cd + "test ! -L voice.au"), 0, "voice.au is no longer a link");
  ExpectReference(scratch.Path("voice.au"), "voice16s", 1, "voice.au");
  ExpectFileBytes(scratch.Path("real.au"), "the file the link leads to", "the link's file");
  scratch.ExpectFiles({"real.au", "voice.au", "voice.wav"}, "after the run");
}

}  // namespace
}  // namespace wine_e2e
