// Converter mode end to end: the run's message boxes and Save As dialog, the
// files it leaves, abort requests, the command line and the progress window.
#include <algorithm>

#include "box_styles.h"
#include "scenario.h"
#include "tests/wine/inputs.h"

namespace wine_e2e {
namespace {

constexpr int kAbortButtonId = 10000;
constexpr int kFrameId = 10100;
constexpr int kFrameWidth = 289;

HWND Frame(HWND progress) {
  return FindChild(progress, "Static", kFrameId);
}

// Waits for the Save As dialog and checks its title, owner and the name it
// offers.
HWND ExpectSaveAs(Program& program, HWND progress, const std::string& name,
                  const std::string& what) {
  const HWND dialog = program.WaitSaveAsDialog();
  ExpectBytes(TitleOf(dialog), expected::kSaveAsTitle, what + ": Save As title");
  Expect(GetWindow(dialog, GW_OWNER) == progress, what + ": Save As owned by the progress window");
  // The field is filled as the dialog initialises.
  std::string shown;
  try {
    WaitUntil([&] { return (shown = ControlText(FileNameEdit(dialog))) == name; },
              "the file name in the Save As dialog", 5000);
  } catch (const Fatal&) {
  }
  ExpectBytes(shown, name, what + ": Save As offers the current name");
  return dialog;
}

// The bar as the screen shows it now. The window's thread puts what the run
// drew on the screen when it next handles a message; a message that does
// nothing wakes it first.
BarReading ReadBarNow(HWND progress) {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(progress, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result);
  return ReadBar(Frame(progress));
}

// Waits until the frame shows a whole bar of one of the allowed widths.
BarReading WaitForBar(HWND progress, const std::vector<int>& allowed, const std::string& what,
                      DWORD timeoutMs = kTimeoutMs) {
  BarReading last;
  std::vector<std::string> seen;  // what was seen instead, each once
  try {
    WaitUntil(
        [&] {
          if (!IsWindow(progress) || !IsWindowVisible(progress)) {
            throw Fatal{"the progress window is gone or hidden while waiting for " + what};
          }
          last = ReadBarNow(progress);
          const bool ok =
              last.valid && std::find(allowed.begin(), allowed.end(), last.width) != allowed.end();
          const std::string saw =
              last.valid ? "a bar " + std::to_string(last.width) + " wide" : last.problem;
          if (!ok && std::find(seen.begin(), seen.end(), saw) == seen.end()) seen.push_back(saw);
          return ok;
        },
        what, timeoutMs);
  } catch (const Fatal& fatal) {
    std::string instead;
    for (const std::string& s : seen) instead += "; " + s;
    throw Fatal{fatal.what + " (seen instead" + instead + ")"};
  }
  return last;
}

// The bar's widths while a mono input is converted: 80 % and 100 % come after
// the loop.
std::vector<int> WidthsDuringLoop(int frames) {
  std::vector<int> widths = BarWidths(frames, 1, kFrameWidth);
  widths.resize(widths.size() - 2);
  return widths;
}

std::string Describe(const std::vector<int>& values) {
  std::string text;
  for (const int v : values) {
    if (!text.empty()) text += ' ';
    text += std::to_string(v);
  }
  return text;
}

// ---------------------------------------------------------------------------

// Inputs that the reader refuses: each its own message, no file, exit 0.
SCENARIO(refused_inputs) {
  struct Case {
    const char* name;
    const char* input;  // nullptr: no file at all
    bool quoted;        // the path in double quotes on the command line
    const char* text;   // nullptr: the path and the not-found text
  };
  const Case cases[] = {
      {"missing", nullptr, false, nullptr},
      {"missing_quoted", nullptr, true, nullptr},
      {"empty", "empty", false, expected::kCannotRead},
      {"short", "short", false, expected::kCannotRead},
      {"rifx", "rifx", false, expected::kNotWave},
      {"junk_no_fmt", "junk_no_fmt", false, expected::kNotWave},
      {"no_data", "no_data", false, expected::kNotWave},
      {"float", "float", false, expected::kUnsupported},
      {"extensible", "extensible", false, expected::kUnsupported},
      {"pcm20", "pcm20", false, expected::kUnsupported},
      {"no_channels", "no_channels", false, expected::kUnsupported},
  };
  for (const Case& c : cases) {
    std::printf("-- %s\n", c.name);
    const Scratch scratch(ScratchFolder(c.name), Flags{});
    const std::string wav = scratch.Path("voice.wav");
    if (c.input) scratch.PutInput(c.input, "voice.wav");
    Program program(scratch.exe(), c.quoted ? "\"" + wav + "\"" : wav);
    const HWND progress = program.WaitProgressWindow();
    const std::string text = c.text ? std::string(c.text) : wav + expected::kNotFoundSuffix;
    const HWND box = ExpectBox(program, progress, text, kFailureStyle, c.name);
    Expect(IsWindowVisible(progress), std::string(c.name) + ": the progress window is visible");
    if (std::string(c.name) == "missing") Shot("not-found", box);
    PressButton(box, IDOK);
    ExpectQuietExit(program, progress, true, c.name, 1);  // nothing written
    scratch.ExpectFiles(
        c.input ? std::vector<std::string>{"voice.wav"} : std::vector<std::string>{},
        std::string(c.name) + ": nothing written");
  }
}

// Whole conversions: the file equals the native command's, with and without
// the finish message.
SCENARIO(finished_conversions) {
  struct Case {
    const char* name;
    const char* input;
    Flags flags;
    int referenceMono;  // which native output the file must equal
  };
  const Case cases[] = {
      {"stereo_to_mono_message", "voice16s", {1, 1, 1}, 1},
      {"stereo_kept_no_message", "voice16s", {1, 0, 0}, 0},
      {"mono_8bit_message", "tone8m", {0, 1, 0}, 1},
      {"mono_8bit_no_message", "tone8m", {1, 0, 1}, 1},
      // At 8000 Hz every output lies on a frame of its own.
      {"stereo_8khz_to_mono", "voice8k", {0, 0, 1}, 1},
      {"stereo_8khz_kept", "voice8k", {0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    std::printf("-- %s\n", c.name);
    const Scratch scratch(ScratchFolder(c.name), c.flags);
    scratch.PutInput(c.input, "voice.wav");
    Program program(scratch.exe(), scratch.Path("voice.wav"));
    if (c.flags.message) {
      const HWND progress = program.WaitProgressWindow(false);
      ExpectFinishMessage(program, progress, c.name, c.referenceMono ? "finished" : "");
    } else {
      // Shown for a moment only: the run of a short file hides it at once.
      ExpectQuietExit(program, nullptr, false, c.name);
    }
    ExpectReference(scratch.Path("voice.au"), c.input, c.referenceMono, c.name);
    scratch.ExpectFiles({"voice.au", "voice.wav"}, c.name);
  }
}

// An existing output file with WarnOverWrite on: Yes, No with Save As, Cancel.
SCENARIO(overwrite_question) {
  struct Case {
    const char* name;
    int warn;
    int answer;           // 0: no question expected
    const char* saveAs;   // after No: the name typed, or nullptr to cancel the dialog
    const char* written;  // the file that holds the conversion, or nullptr
  };
  const Case cases[] = {
      {"yes_replaces", 1, IDYES, nullptr, "voice.au"},
      {"no_save_as_typed_name", 1, IDNO, "other", "other.au"},
      {"no_save_as_cancelled", 1, IDNO, nullptr, nullptr},
      {"cancel", 1, IDCANCEL, nullptr, nullptr},
      {"off_replaces_without_asking", 0, 0, nullptr, "voice.au"},
  };
  const std::string old = "an older file of the user's\r\n";
  for (const Case& c : cases) {
    std::printf("-- %s\n", c.name);
    const Scratch scratch(ScratchFolder(c.name), Flags{c.warn, 1, 1});
    scratch.PutInput("voice16s", "voice.wav");
    scratch.Put("voice.au", old);
    Program program(scratch.exe(), scratch.Path("voice.wav"));
    // Without a question a short run hides its window soon.
    const HWND progress = program.WaitProgressWindow(c.answer != 0);
    if (c.answer) {
      const HWND box =
          ExpectBox(program, progress, scratch.Path("voice.au") + expected::kExistsSuffix,
                    kOverwriteStyle, std::string(c.name) + ": overwrite question");
      if (c.answer == IDYES) Shot("overwrite-question", box);
      PressButton(box, c.answer);
    }
    if (c.answer == IDNO) {
      const HWND dialog = ExpectSaveAs(program, progress, "voice.au", c.name);
      if (c.saveAs) {
        Shot("save-as", dialog);
        SaveAs(dialog, c.saveAs);
      } else {
        PressButton(dialog, IDCANCEL);
      }
    }
    std::vector<std::string> files{"voice.au", "voice.wav"};
    if (c.written) {
      ExpectFinishMessage(program, progress, c.name);
      ExpectReference(scratch.Path(c.written), "voice16s", 1, c.name);
      if (std::string(c.written) != "voice.au") {
        ExpectFileBytes(scratch.Path("voice.au"), old, std::string(c.name) + ": the old file");
        files.push_back(c.written);
      }
    } else {
      // Cancel keeps the file, as asked; a cancelled Save As writes nothing.
      ExpectQuietExit(program, progress, true, c.name, c.answer == IDCANCEL ? 0 : 1);
      ExpectFileBytes(scratch.Path("voice.au"), old, std::string(c.name) + ": the old file");
    }
    std::sort(files.begin(), files.end());
    scratch.ExpectFiles(files, c.name);
  }
}

// A target that cannot be opened for writing: the access message, then Save
// As, as often as the chosen name fails.
SCENARIO(access_failure) {
  struct Case {
    const char* name;
    int warn;
    bool readOnly;        // the read-only attribute instead of a file held open
    int sameNameAgain;    // times the same name is chosen again in Save As
    const char* finally;  // the name typed at last, or nullptr to cancel
  };
  const Case cases[] = {
      {"held_open_cancel", 0, false, 0, nullptr},
      {"read_only_after_yes_cancel", 1, true, 0, nullptr},
      {"held_open_retry_then_new_name", 0, false, 1, "other"},
  };
  const std::string old = "kept as it is\r\n";
  for (const Case& c : cases) {
    std::printf("-- %s\n", c.name);
    const Scratch scratch(ScratchFolder(c.name), Flags{c.warn, 1, 1});
    scratch.PutInput("voice16s", "voice.wav");
    scratch.Put("voice.au", old);
    const std::string target = scratch.Path("voice.au");
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.readOnly) {
      SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
      // Wine keeps the attribute as the file's write permission, which root
      // does not need; there the file is also held open to deny the access.
      const HANDLE probe = CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        Note("the read-only attribute does not deny writing here; the file is also held open");
        held = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      }
    } else {
      held = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
      Require(held != INVALID_HANDLE_VALUE, "the driver holds voice.au open without sharing");
    }
    Program program(scratch.exe(), scratch.Path("voice.wav"));
    const HWND progress = program.WaitProgressWindow();
    if (c.warn) {
      const HWND box = ExpectBox(program, progress, target + expected::kExistsSuffix,
                                 kOverwriteStyle, std::string(c.name) + ": overwrite question");
      PressButton(box, IDYES);
    }
    for (int round = 0; round <= c.sameNameAgain; ++round) {
      const std::string what = std::string(c.name) + " round " + std::to_string(round + 1);
      // The system's reason on a line of its own: read-only, or held by
      // another program.
      const DWORD error = c.readOnly ? ERROR_ACCESS_DENIED : ERROR_SHARING_VIOLATION;
      const HWND box =
          ExpectBox(program, progress, WithSystemReason(target + expected::kAccessSuffix, error),
                    kFailureStyle, what + ": access message");
      if (round == 0 && !c.readOnly) Shot("access-denied", box);
      PressButton(box, IDOK);
      const HWND dialog = ExpectSaveAs(program, progress, "voice.au", what);
      if (round < c.sameNameAgain) {
        // The dialog itself confirms replacing an existing file.
        const HWND edit = FileNameEdit(dialog);
        SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("voice.au"));
        PostMessageA(FindChild(dialog, "Button", IDOK), BM_CLICK, 0, 0);
        const HWND confirm = program.WaitMessageBox();
        Expect(GetWindow(confirm, GW_OWNER) == dialog,
               what + ": the dialog asks before replacing voice.au");
        PressButton(confirm, IDYES);
        WaitUntil([&] { return !IsWindowVisible(dialog); }, "the Save As dialog to close");
      } else if (c.finally) {
        SaveAs(dialog, c.finally);
      } else {
        PressButton(dialog, IDCANCEL);
      }
    }
    std::vector<std::string> files{"voice.au", "voice.wav"};
    if (c.finally) {
      ExpectFinishMessage(program, progress, c.name);
      const std::string written = std::string(c.finally) + ".au";
      ExpectReference(scratch.Path(written), "voice16s", 1, c.name);
      files.push_back(written);
    } else {
      ExpectQuietExit(program, progress, true, c.name, 1);
    }
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    ExpectFileBytes(target, old, std::string(c.name) + ": the target");
    std::sort(files.begin(), files.end());
    scratch.ExpectFiles(files, c.name);
  }
}

// ---------------------------------------------------------------------------
// Abort requests

enum class Request { kAbortButton, kCloseBox, kAltF4, kOtherCommands };

const char* RequestName(Request r) {
  switch (r) {
    case Request::kAbortButton:
      return "Abort button";
    case Request::kCloseBox:
      return "close box";
    case Request::kAltF4:
      return "Alt+F4";
    case Request::kOtherCommands:
      break;
  }
  return "commands of other identifiers";
}

void MakeRequest(HWND progress, Request r) {
  DWORD_PTR result = 0;
  auto send = [&](HWND to, UINT message, WPARAM w, LPARAM l) {
    SendMessageTimeoutA(to, message, w, l, SMTO_NORMAL, 10000, &result);
  };
  switch (r) {
    case Request::kAbortButton:
      send(FindChild(progress, "Button", kAbortButtonId), BM_CLICK, 0, 0);
      break;
    case Request::kCloseBox:
      send(progress, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case Request::kAltF4:
      // F4 pressed with Alt held: repeat count 1, scan code 0x3E, context bit.
      PostMessageA(progress, WM_SYSKEYDOWN, VK_F4, 0x203E0001);
      break;
    case Request::kOtherCommands:
      // Beside the dialog keys' commands, which ask (keys_scenarios.cpp).
      for (const int id : {kFrameId, 3, kAbortButtonId + 1}) {
        send(progress, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
      }
      break;
  }
}

// Makes the request again and again until the run asks, and gives the
// question. The run clears earlier requests when it starts, so one request
// made that early would be lost; every later one is answered after the next
// input frame.
HWND RequestUntilAsked(Program& program, HWND progress, Request r) {
  return WaitFor<HWND>(
      [&]() -> std::optional<HWND> {
        for (const HWND w : program.TopWindows()) {
          if (IsMessageBox(w)) return w;
        }
        if (program.Exited()) throw Fatal{"the program exited without asking"};
        MakeRequest(progress, r);
        return std::nullopt;
      },
      std::string("the abort question after requests by ") + RequestName(r));
}

// Each request during the conversion asks; Yes stops with nothing written and
// the window left visible, No goes on to the same file as without a question.
SCENARIO(abort_requests) {
  struct Case {
    const char* name;
    Request request;
    int answer;
  };
  const Case cases[] = {
      {"button_yes", Request::kAbortButton, IDYES}, {"button_no", Request::kAbortButton, IDNO},
      {"close_box_yes", Request::kCloseBox, IDYES}, {"close_box_no", Request::kCloseBox, IDNO},
      {"alt_f4_yes", Request::kAltF4, IDYES},       {"alt_f4_no", Request::kAltF4, IDNO},
  };
  for (const Case& c : cases) {
    std::printf("-- %s (%s)\n", c.name, RequestName(c.request));
    const Scratch scratch(ScratchFolder(c.name), Flags{1, 1, 1});
    scratch.PutInput(kSlowInput, "voice.wav");
    Program program(scratch.exe(), scratch.Path("voice.wav"));
    const HWND progress = program.WaitProgressWindow();
    const HWND box = RequestUntilAsked(program, progress, c.request);
    ExpectMessageBox(ReadMessageBox(box), progress, expected::kAbortQuestion, kQuestionStyle,
                     std::string(c.name) + ": abort question");
    Expect(!IsWindowEnabled(progress),
           std::string(c.name) + ": the progress window is disabled while it asks");
    Expect(IsWindowVisible(progress), std::string(c.name) + ": the progress window stays open");
    PressButton(box, c.answer);
    if (c.answer == IDYES) {
      ExpectQuietExit(program, progress, true, c.name, 1);
      scratch.ExpectFiles({"voice.wav"}, std::string(c.name) + ": nothing written");
    } else {
      ExpectFinishMessage(program, progress, c.name);
      ExpectReference(scratch.Path("voice.au"), kSlowInput, 1, c.name);
      scratch.ExpectFiles({"voice.au", "voice.wav"}, c.name);
    }
  }
}

// Commands of other identifiers are no abort request: after a No the run,
// seen going on past its next milestone, asks no more.
SCENARIO(other_commands_ignored) {
  const Scratch scratch(ScratchFolder("run"), Flags{1, 1, 1});
  scratch.PutInput(kSlowInput, "voice.wav");
  Program program(scratch.exe(), scratch.Path("voice.wav"), Program::OneProcessor{});
  const HWND progress = program.WaitProgressWindow();
  // The question holds the run at its first frames; after No it goes on.
  PressButton(RequestUntilAsked(program, progress, Request::kAbortButton), IDNO);
  MakeRequest(progress, Request::kOtherCommands);
  const int first = BarWidths(kSlowFrames, 1, kFrameWidth).front();
  HWND box = nullptr;
  WaitUntil(
      [&] {
        for (const HWND w : program.TopWindows()) {
          if (IsMessageBox(w)) box = w;
        }
        const BarReading bar = ReadBarNow(progress);
        return box || program.Exited() || (bar.valid && bar.width > first);
      },
      "the bar to move past its first milestone");
  if (box) {
    const std::string text = ReadMessageBox(box).text;
    Expect(text != expected::kAbortQuestion, "no question after commands " +
                                                 std::to_string(kFrameId) + ", 3 and " +
                                                 std::to_string(kAbortButtonId + 1));
  } else {
    Note("the run went on past its next milestone without a question");
  }
  ExpectFinishMessage(program, progress, "the run");
  ExpectReference(scratch.Path("voice.au"), kSlowInput, 1, "the file");
}

// Several requests before the run looks again: one question; after No the run
// finishes without asking again.
SCENARIO(several_requests_one_question) {
  // The requests must come after the run has taken the first No (it clears
  // the request then) and before it has finished. The first is waited for;
  // the second is likely but cannot be held, so a run that outruns the
  // requests is tried again.
  constexpr int kAttempts = 3;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    const std::string name = "attempt " + std::to_string(attempt);
    const Scratch scratch(ScratchFolder("run_" + std::to_string(attempt)), Flags{1, 1, 1});
    scratch.PutInput(kSlowInput, "voice.wav");
    Program program(scratch.exe(), scratch.Path("voice.wav"), Program::OneProcessor{});
    const HWND progress = program.WaitProgressWindow();
    // Sure to be answered: the run is held at its first frames.
    PressButton(RequestUntilAsked(program, progress, Request::kAbortButton), IDNO);
    // The box gives the window back as it goes; the run takes the No just
    // after.
    WaitUntil([&] { return program.Exited() || IsWindowEnabled(progress); },
              name + ": the progress window enabled again after No");
    Sleep(100);
    for (const Request r : {Request::kAbortButton, Request::kCloseBox, Request::kAbortButton,
                            Request::kCloseBox, Request::kAbortButton}) {
      MakeRequest(progress, r);
    }
    const HWND box = program.WaitMessageBox();
    const MessageBoxView reading = ReadMessageBox(box);
    if (reading.text == expected::kFinished && attempt < kAttempts) {
      Note(name + ": the run finished before the requests came; once more");
      PressButton(box, IDOK);
      ExpectQuietExit(program, progress, false, name);
      ExpectReference(scratch.Path("voice.au"), kSlowInput, 1, name + ": the file");
      continue;
    }
    ExpectMessageBox(reading, progress, expected::kAbortQuestion, kQuestionStyle,
                     name + ": one question for five requests");
    PressButton(box, IDNO);
    ExpectFinishMessage(program, progress, name + ": after No, no further question");
    ExpectReference(scratch.Path("voice.au"), kSlowInput, 1, name + ": the file");
    return;
  }
}

// Requests while saving and while the finish message shows change nothing.
SCENARIO(late_abort_requests) {
  const Scratch scratch(ScratchFolder("run"), Flags{1, 1, 1});
  scratch.PutInput("voice16s", "voice.wav");
  scratch.Put("voice.au", "old");
  Program program(scratch.exe(), scratch.Path("voice.wav"));
  const HWND progress = program.WaitProgressWindow();
  const HWND question =
      ExpectBox(program, progress, scratch.Path("voice.au") + expected::kExistsSuffix,
                kOverwriteStyle, "overwrite question");
  MakeRequest(progress, Request::kAbortButton);
  MakeRequest(progress, Request::kCloseBox);
  PressButton(question, IDYES);
  const HWND finish = program.WaitMessageBox();
  MakeRequest(progress, Request::kAbortButton);
  MakeRequest(progress, Request::kCloseBox);
  ExpectMessageBox(ReadMessageBox(finish), progress, expected::kFinished, kFinishStyle,
                   "the finish message follows, no abort question");
  PressButton(finish, IDOK);
  ExpectQuietExit(program, progress, false, "after the finish message");
  ExpectReference(scratch.Path("voice.au"), "voice16s", 1, "the file");
}

// ---------------------------------------------------------------------------

// Paths with blanks, in double quotes as Explorer passes them, and unquoted;
// a folder name in Shift-JIS whose characters end in the byte of a backslash.
SCENARIO(command_line_paths) {
  const std::string blanks = "C:\\path with blanks";
  const std::string japanese = "C:\\表示 ソフト";  // 95 5C, 83 5C
  struct Case {
    const char* name;
    std::string folder;
    const char* before;   // the text before the WAV path
    const char* after;    // and after it
    const char* missing;  // a further file the text names, which does not exist
  };
  const Case cases[] = {
      {"quoted", blanks, "\"", "\"", nullptr},
      // A quoted text is a list: what follows is one more file.
      {"quoted_then_more_text", blanks, "\"", "\" /ignored", "/ignored"},
      {"quoted_without_closing_quote", blanks, "\"", "", nullptr},
      {"unquoted_with_blanks", blanks, "", "", nullptr},
      {"blanks_before_unquoted", blanks, "   ", "", nullptr},
      {"shift_jis_folder_quoted", japanese, "\"", "\"", nullptr},
      {"shift_jis_folder_unquoted", japanese, "", "", nullptr},
  };
  for (const Case& c : cases) {
    std::printf("-- %s\n", c.name);
    const Scratch scratch(ScratchFolder(c.name), Flags{1, 0, 1});
    const std::string wav = c.folder + "\\voice.wav";
    MakeEmptyFolder(c.folder);
    WriteWholeFile(wav, *ReadWholeFile(CurrentSession().folder + "\\inputs\\voice16s.wav"));
    Program program(scratch.exe(), c.before + wav + c.after);
    HWND progress = nullptr;
    if (c.missing) {
      progress = program.WaitProgressWindow();
      // Named whole, from the current folder that the program has from the
      // driver.
      char whole[MAX_PATH] = {};
      GetFullPathNameA(c.missing, MAX_PATH, whole, nullptr);
      const HWND box = ExpectBox(program, progress, std::string(whole) + expected::kNotFoundSuffix,
                                 kFailureStyle, std::string(c.name) + ": the further file");
      PressButton(box, IDOK);
    }
    ExpectQuietExit(program, progress, false, c.name, c.missing ? 1 : 0);
    ExpectReference(c.folder + "\\voice.au", "voice16s", 1, c.name);
    const std::vector<std::string> files = ListFolder(c.folder);
    Expect(files == std::vector<std::string>{"voice.au", "voice.wav"},
           std::string(c.name) + ": voice.au written beside voice.wav and nothing else");
    RemoveFolder(c.folder);
  }
}

// ---------------------------------------------------------------------------

// The progress window as the platform shows it: class, title, styles, size,
// place, controls, and the bar drawn inside the frame.
SCENARIO(progress_window) {
  const Scratch scratch(ScratchFolder("run"), Flags{1, 1, 1});
  scratch.PutInput(kLongInput, "voice.wav");
  Program program(scratch.exe(), scratch.Path("voice.wav"), Program::OneProcessor{});
  const HWND progress = program.WaitProgressWindow();

  ExpectBytes(ClassOf(progress), "AuProg", "class");
  ExpectBytes(TitleOf(progress), expected::kWindowTitle, "title");
  ExpectEq(GetClassLongA(progress, GCL_STYLE), CS_HREDRAW | CS_VREDRAW, "class style");
  const DWORD style = static_cast<DWORD>(GetWindowLongA(progress, GWL_STYLE));
  // What the program asks for; the platform adds WS_CLIPSIBLINGS to every
  // top-level window, and the window is shown.
  const DWORD added = WS_CLIPSIBLINGS | WS_VISIBLE;
  ExpectEq(style & ~added, WS_CAPTION | WS_SYSMENU,
           "style without the platform's bits (" + Hex(style) + ")");
  Expect((style & WS_VISIBLE) != 0, "visible");
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(progress, GWL_EXSTYLE));
  ExpectEq(exStyle & ~WS_EX_WINDOWEDGE, 0,
           "no extended style but the caption's edge (" + Hex(exStyle) + ")");
  ExpectCentred(progress, 331, 125, "");

  // In creation order.
  const std::vector<ControlSpec> children = {
      {kAbortButtonId, "BUTTON", expected::kAbortButton, 0x50010000, {112, 57, 112 + 96, 57 + 25}},
      {kFrameId, "STATIC", "", 0x50000007, {16, 16, 16 + 289, 16 + 25}},
  };
  ExpectControls(progress, children, "control");
  // The text as the platform keeps it, too: the window's own text.
  for (const ControlSpec& c : children) {
    ExpectBytes(TitleOf(GetDlgItem(progress, c.id)), c.text,
                "control " + std::to_string(c.id) + ": window text");
  }

  // The bar, while the abort question holds the run still.
  const std::vector<int> widths = WidthsDuringLoop(kLongFrames);
  Note("widths the run gives this input during the loop: " + Describe(widths));
  const HWND box = RequestUntilAsked(program, progress, Request::kAbortButton);
  ExpectMessageBox(ReadMessageBox(box), progress, expected::kAbortQuestion, kQuestionStyle,
                   "abort question");
  Shot("abort-question", box);
  // Move the question off the window: the part it uncovers is painted again,
  // the bar by the window's own repaint.
  SetWindowPos(box, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  const BarReading bar = WaitForBar(progress, widths, "the bar to show again in the frame");
  Note("the frame shows a blue bar with a black outline, " + std::to_string(bar.width) +
       " pixels wide, one of the run's widths");
  Shot("progress-window", progress);

  // Once more at a later milestone: No, the bar moves on, another request.
  PressButton(box, IDNO);
  std::vector<int> later;
  for (const int w : widths) {
    if (w > bar.width) later.push_back(w);
  }
  Require(!later.empty(), "the input gives the bar later widths");
  // The run draws every bar through the one surface it took at its start.
  // Under Wine what is drawn through it at times never reaches the screen,
  // while the window's own painting does; so the run's drawing is looked for
  // a while, and then the bar is read from the window's painting, which
  // shows where the run stands.
  try {
    WaitForBar(progress, later, "the bar to reach a later milestone", 3000);
    Note("the bar reached a later milestone");
  } catch (const Fatal& fatal) {
    if (!IsWindowVisible(progress)) throw;
    Note(fatal.what + "; the window's own painting is read instead");
  }
  const HWND again = RequestUntilAsked(program, progress, Request::kAbortButton);
  ExpectMessageBox(ReadMessageBox(again), progress, expected::kAbortQuestion, kQuestionStyle,
                   "the second abort question");
  // Moved off, the box puts back the pixels it covered; the window is then
  // made to paint itself.
  SetWindowPos(again, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(progress, nullptr, TRUE);
  const BarReading moved = WaitForBar(progress, later, "the window to paint a later bar");
  Note("the window paints the bar " + std::to_string(moved.width) + " pixels wide");
  PressButton(again, IDYES);
  ExpectQuietExit(program, progress, true, "after Yes", 1);
  scratch.ExpectFiles({"voice.wav"}, "nothing written");
}

}  // namespace
}  // namespace wine_e2e
