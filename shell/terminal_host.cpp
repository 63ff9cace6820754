/*
 * Plays the part of the windows for a run on a terminal: message boxes become typed questions, the
 * Save As dialog a prompt, and the progress rectangle a bar redrawn on one line. The calls share
 * state: barOnLine_ tells whether the cursor still stands behind a bar, which other output has to
 * end first through EndProgressLine. ShowPosition starts a new file by resetting the bar and the
 * note of an unanswered question. Hide stops the drawing, and EndProgram reports how many of
 * several files had questions that could not be asked.
 */
#include "shell/terminal_host.h"

#include <cstring>

#include "conversion/texts.h"
#include "shell/texts.h"

namespace tobrino {

namespace {

constexpr int kBarCells = 40;

// The last component of a path has an extension when it holds a dot.
bool HasExtension(std::string_view name) {
  // A dot in a folder's name does not count: "a.b/song" has no extension, while ".song" has one.
  const std::size_t slash = name.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  return last.find('.') != std::string_view::npos;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

// The carriage return puts each bar over the last, and the percentage is padded to three places so
// that the line keeps its length. Both figures round down: 299 of 300 gives 39 cells and " 99%",
// so the bar is full only at the end.
std::string ProgressLine(int right, int frameWidth) {
  // These limits prevent a division by zero and keep filled within 0 to kBarCells; a negative
  // count of blanks would turn into a huge size.
  if (frameWidth <= 0) frameWidth = 1;
  if (right < 0) right = 0;
  if (right > frameWidth) right = frameWidth;
  const int filled = right * kBarCells / frameWidth;
  std::string line = "\r[";
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(kBarCells - filled), ' ');
  line += "] ";
  const std::string percent = std::to_string(right * 100 / frameWidth);
  line.append(3 - std::min<std::size_t>(3, percent.size()), ' ');
  line += percent + "%";
  return line;
}

TerminalHost::TerminalHost(Terminal& terminal, std::function<bool(const char*)> fileExists,
                           TerminalHostOptions options)
    : terminal_(terminal), fileExists_(std::move(fileExists)), options_(options) {}

// The host itself fills the first three places, so calls through them work on the same state.
RunPlatform TerminalHost::Platform(FileSystem& files, Threads& threads) {
  return RunPlatform{*this, *this, *this, files, threads, Utf8CharWidth};
}

void TerminalHost::EndProgressLine() {
  if (barOnLine_) terminal_.Write("\n");
  barOnLine_ = false;
}

// Counts files, not questions: a second question about the same file adds nothing until
// ShowPosition clears the mark.
void TerminalHost::NoteUnanswered() {
  if (unansweredThisFile_) return;
  unansweredThisFile_ = true;
  ++unanswered_;
}

// Names the file in front of a message unless the text already starts with its path or no path is
// set.
std::string TerminalHost::Prefix(std::string_view text) const {
  std::string prefix = kTerminalPrefix;
  if (!fileOfSeveral_.empty() && text.substr(0, fileOfSeveral_.size()) != fileOfSeveral_) {
    prefix += fileOfSeveral_ + ": ";
  }
  return prefix;
}

// Returns one of choices, which must be lower-case letters, or 0 when nobody can answer or no line
// could be read. The question is written even then, so that the output shows what was left open.
// Other answers bring the question again.
char TerminalHost::Ask(std::string_view question, std::string_view choices) {
  std::string hint = " [";
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (i > 0) hint += '/';
    hint += choices[i];
  }
  hint += "] ";
  for (;;) {
    terminal_.Write(std::string(question) + hint);
    if (!terminal_.CanAsk()) {
      terminal_.Write("\n");
      return 0;
    }
    std::string line;
    const Terminal::Answer answer = terminal_.ReadLine(line);
    if (answer != Terminal::Answer::kLine) {
      terminal_.Write("\n");
      return 0;
    }
    if (line.size() == 1) {
      // Setting bit 0x20 makes an ASCII capital small: 'Y' (0x59) becomes 'y' (0x79).
      const char c = static_cast<char>(line[0] | 0x20);
      if (choices.find(c) != std::string_view::npos) return c;
    }
  }
}

int TerminalHost::ShowMessage(WindowRef, const char* text, const char*, std::uint32_t style) {
  EndProgressLine();
  const std::string message = Prefix(text) + text;
  switch (style & 0x0F) {
    case box::kYesNo: {
      // The run's one Yes/No box is the abort question; the answer that
      // changes nothing there is Yes, since then nothing is written.
      const char c = Ask(message, "yn");
      return c == 'n' ? box::kIdNo : box::kIdYes;
    }
    case box::kYesNoCancel: {
      // The run's one Yes/No/Cancel box is the overwrite question.
      if (options_.replacing == Replacing::kNever && EndsWith(text, text::kExistsSuffix)) {
        // The question is cut off the end, leaving the path; the -1 leaves the suffix's terminator
        // out of the count.
        const std::string_view name(text, std::strlen(text) - (sizeof text::kExistsSuffix - 1));
        terminal_.Write(Prefix(text) + std::string(name) + text::kNotReplacedSuffix + "\n");
        return box::kIdCancel;
      }
      if (!terminal_.CanAsk()) NoteUnanswered();
      const char c = Ask(message, "ync");
      // No answer (0) counts as Cancel, so a file is not overwritten without a typed y.
      return c == 'y' ? box::kIdYes : c == 'n' ? box::kIdNo : box::kIdCancel;
    }
    default:
      terminal_.Write(message + "\n");
      return box::kIdOk;
  }
}

// request.file holds the suggested name on entry and receives the chosen one; it is written only
// just before the return of true. A name that is too long or turned down leads back to the prompt.
bool TerminalHost::ChooseSaveName(const SaveAsRequest& request) {
  EndProgressLine();
  if (!terminal_.CanAsk()) {
    NoteUnanswered();
    return false;
  }
  for (;;) {
    terminal_.Write(std::string(kTerminalPrefix) + request.title + " [" + request.file + "]: ");
    std::string line;
    if (terminal_.ReadLine(line) != Terminal::Answer::kLine) {
      terminal_.Write("\n");
      return false;
    }
    std::string name = line.empty() ? std::string(request.file) : line;
    // A typed "song" becomes "song.au" when the default extension is "au"; the suggested name,
    // taken with an empty line, is left as it is.
    if (!line.empty() && !HasExtension(name)) name += std::string(".") + request.defaultExtension;
    // The added 1 is the terminator, which the memcpy below copies too; this check keeps that copy
    // within request.file.
    if (name.size() + 1 > request.fileCapacity) {
      terminal_.Write(std::string(kTerminalPrefix) + name + text::kNameTooLongSuffix + "\n");
      continue;
    }
    if ((request.flags & kSaveAsOverwritePrompt) && fileExists_(name.c_str())) {
      if (options_.replacing == Replacing::kNever) {
        terminal_.Write(std::string(kTerminalPrefix) + name + text::kNotReplacedSuffix + "\n");
        continue;
      }
      if (options_.replacing == Replacing::kAsk) {
        const char c = Ask(std::string(kTerminalPrefix) + name + text::kExistsSuffix, "yn");
        // Without an answer the whole choice is given up, whereas n asks for another name.
        if (c == 0) return false;
        if (c == 'n') continue;
      }
    }
    std::memcpy(request.file, name.c_str(), name.size() + 1);
    return true;
  }
}

void TerminalHost::Rectangle(SurfaceRef, int, int, int right, int) {
  // Only the right edge matters here. Skipping an unchanged one avoids writing the same bar again.
  if (options_.quiet || hidden_ || !terminal_.ShowsProgress() || right == barRight_) return;
  barRight_ = right;
  terminal_.Write(ProgressLine(right, kTerminalFrame.right));
  barOnLine_ = true;
}

void TerminalHost::Pause(std::uint32_t milliseconds) {
  // The pause lets the user see the full bar; without a bar there is nothing to see.
  if (barOnLine_) terminal_.Pause(milliseconds);
}

void TerminalHost::Hide(WindowRef) {
  EndProgressLine();
  hidden_ = true;
  fileOfSeveral_.clear();  // what follows concerns all the files
}

void TerminalHost::ShowPosition(WindowRef, int, int count, const char* path) {
  EndProgressLine();
  fileOfSeveral_ = path;
  fileCount_ = count;
  unansweredThisFile_ = false;
  // No real edge is -1, so the new file's first bar is drawn even if its edge equals the last one
  // of the file before.
  barRight_ = -1;
}

void TerminalHost::EndProgram(WindowRef) {
  EndProgressLine();
  // One file's unanswered question says it all; of several, the count is
  // easily lost among the other files' lines.
  if (fileCount_ > 1 && unanswered_ > 0) {
    terminal_.Write(std::string(kTerminalPrefix) + std::to_string(unanswered_) +
                    text::kUnansweredFiles + "\n");
  }
  ended_ = true;
}

}  // namespace tobrino
