#include "frontend/terminal_host.h"

#include <algorithm>
#include <vector>

#include "frontend/char_width.h"
#include "frontend/refusal_text.h"
#include "frontend/run_texts.h"
#include "frontend/standard_stream.h"
#include "frontend/texts.h"

namespace tobrino {

namespace {

constexpr int kBarCells = 40;

// The last component of a path has an extension when it holds a dot.
bool HasExtension(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  return last.find('.') != std::string_view::npos;
}

constexpr int kLeastBarCells = 10;
constexpr int kColumnsWithLabel = 80;

// One character of a name as the terminal shows it.
struct ShownChar {
  std::string bytes;
  int columns;
};

// East Asian wide and full-width characters take two columns, combining
// marks and joiners none.
int CodePointColumns(char32_t c) {
  if ((c >= 0x300 && c <= 0x36F) || (c >= 0x200B && c <= 0x200F) || (c >= 0xFE00 && c <= 0xFE0F)) {
    return 0;
  }
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
                    (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
                    (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                    (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                    (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

// The label's characters. A control character or a broken UTF-8 sequence
// shows as '?': a name may hold any byte, and none of them may move the
// cursor of the line that is drawn over.
std::vector<ShownChar> ShownChars(std::string_view text) {
  std::vector<ShownChar> out;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t width = Utf8CharWidth(bytes + i, text.size() - i);
    char32_t c = bytes[i];
    if (width > 1) {
      c &= 0xFF >> (width + 1);
      for (std::size_t k = 1; k < width; ++k) c = (c << 6) | (bytes[i + k] & 0x3F);
    }
    if ((width == 1 && (c < 0x20 || c >= 0x7F)) || (c >= 0x80 && c < 0xA0)) {
      out.push_back({"?", 1});
    } else {
      out.push_back({std::string(text.substr(i, width)), CodePointColumns(c)});
    }
    i += width;
  }
  return out;
}

int ColumnsOf(const std::vector<ShownChar>& chars) {
  int columns = 0;
  for (const ShownChar& c : chars) columns += c.columns;
  return columns;
}

// A message and the system's reason after it, where it gives one.
std::string WithReason(std::string text, const std::string& reason) {
  if (!reason.empty()) text += " (" + reason + ")";
  return text;
}

}  // namespace

std::string ProgressLine(int percent, const FileLabel& label, int columns) {
  percent = std::clamp(percent, 0, 100);
  // "[", the cells, "] ", three digits and "%".
  constexpr int kAroundCells = 7;
  std::vector<ShownChar> shown = ShownChars(label.position);
  std::vector<ShownChar> name = ShownChars(label.name);
  if (!shown.empty() && !name.empty()) shown.push_back({" ", 1});
  int cells = kBarCells;
  if (!shown.empty() || !name.empty() || columns > 0) {
    // The last column stays free: writing into it makes some terminals wrap.
    const int room = (columns > 0 ? columns : kColumnsWithLabel) - 1;
    const int labelColumns = ColumnsOf(shown) + ColumnsOf(name);
    const int besideBar = labelColumns > 0 ? labelColumns + 1 : 0;
    cells = std::clamp(room - kAroundCells - besideBar, kLeastBarCells, kBarCells);
    // The name gives way from its start, the position never.
    const int nameRoom = room - kAroundCells - cells - 1 - ColumnsOf(shown);
    if (ColumnsOf(name) > nameRoom) {
      constexpr int kEllipsis = 3;
      while (!name.empty() && ColumnsOf(name) > nameRoom - kEllipsis) name.erase(name.begin());
      if (!name.empty()) name.insert(name.begin(), {"...", kEllipsis});
    }
    shown.insert(shown.end(), name.begin(), name.end());
    while (!shown.empty() && shown.back().bytes == " ") shown.pop_back();
  }
  std::string line = "\r";
  for (const ShownChar& c : shown) line += c.bytes;
  if (!shown.empty()) line += ' ';
  line += '[';
  const int filled = percent * cells / 100;
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(cells - filled), ' ');
  line += "] ";
  const std::string number = std::to_string(percent);
  line.append(3 - number.size(), ' ');
  line += number + "%";
  return line;
}

FileLabel BarLabel(int index, int count, const std::string& wavPath) {
  FileLabel label;
  if (count > 1) label.position = std::to_string(index) + "/" + std::to_string(count);
  if (wavPath != kStandardStream) label.name = wavPath.substr(wavPath.rfind('/') + 1);
  return label;
}

TerminalHost::TerminalHost(Terminal& terminal, std::function<bool(const char*)> fileExists,
                           TerminalHostOptions options)
    : terminal_(terminal),
      fileExists_(std::move(fileExists)),
      options_(options),
      texts_(options.language, options.encoding) {}

void TerminalHost::EndProgressLine() {
  if (barOnLine_) terminal_.Write("\n");
  barOnLine_ = false;
}

void TerminalHost::NoteUnanswered() {
  if (unansweredThisFile_) return;
  unansweredThisFile_ = true;
  ++unanswered_;
}

std::string TerminalHost::PrefixNaming(const std::string& file, std::string_view text) {
  std::string prefix = kTerminalPrefix;
  if (!file.empty() && text.substr(0, file.size()) != file) prefix += file + ": ";
  return prefix;
}

std::string TerminalHost::Prefix(std::string_view text) const {
  return PrefixNaming(fileOfSeveral_, text);
}

void TerminalHost::Tell(const std::string& text) {
  EndProgressLine();
  terminal_.Write(Prefix(text) + text + "\n");
}

void TerminalHost::TellAbout(const std::string& wavPath, const std::string& text) {
  EndProgressLine();
  const std::string named = wavPath == kStandardStream ? std::string() : wavPath;
  terminal_.Write(PrefixNaming(named, text) + text + "\n");
}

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
      const char c = static_cast<char>(line[0] | 0x20);
      if (choices.find(c) != std::string_view::npos) return c;
    }
  }
}

void TerminalHost::RunStarting(int count) {
  fileCount_ = count;
  stopRequested.store(false, std::memory_order_relaxed);
}

void TerminalHost::FileStarting(int index, int count, const std::string& wavPath) {
  EndProgressLine();
  barPercent_ = -1;
  unansweredThisFile_ = false;
  // Messages about one file of several name it.
  if (count > 1) fileOfSeveral_ = wavPath;
  barLabel_ = BarLabel(index, count, wavPath);
}

// A refused file is named, alone as among several, as what was refused.
void TerminalHost::FileRefused(const std::string& wavPath, Refusal why, const std::string& reason) {
  TellAbout(wavPath, WithReason(RefusalText(why, wavPath.c_str(), texts_), reason));
}

void TerminalHost::FormatRefused(const std::string& wavPath, const FormatField& field) {
  const std::string detail = FormatFieldText(field, texts_);
  std::string text = RefusalText(Refusal::kUnsupported, wavPath.c_str(), texts_);
  if (detail.empty()) return TellAbout(wavPath, text);
  // The sentence goes on with what was refused.
  if (!text.empty() && text.back() == '.') text.pop_back();
  TellAbout(wavPath, text + ": " + detail);
}

void TerminalHost::Progress(int percent) {
  if (options_.quiet || hidden_ || !terminal_.ShowsProgress() || percent == barPercent_) return;
  barPercent_ = percent;
  terminal_.Write(ProgressLine(percent, barLabel_, terminal_.Columns()));
  barOnLine_ = true;
}

bool TerminalHost::StopRequested() {
  return stopRequested.load(std::memory_order_relaxed);
}

bool TerminalHost::ConfirmStop() {
  EndProgressLine();
  // The answer that changes nothing is to stop, since then nothing is
  // written: no terminal, the end of the input or another interrupt stop.
  const bool canAsk = terminal_.CanAsk();
  const std::string question = texts_(text::kAbortQuestion);
  const char answer = Ask(Prefix(question) + question, "yn");
  if (answer == 0 && canAsk) Tell(texts_(text::kStoppedUnanswered));
  if (answer != 'n') return true;
  stopRequested.store(false, std::memory_order_relaxed);
  return false;
}

ExistingFile TerminalHost::AskAboutExisting(const std::string& auPath) {
  EndProgressLine();
  const std::string question = auPath + texts_(text::kExistsSuffix);
  if (options_.replacing == Replacing::kNever) {
    terminal_.Write(Prefix(question) + auPath + texts_(text::kNotReplacedSuffix) + "\n");
    return ExistingFile::kKeep;
  }
  const bool canAsk = terminal_.CanAsk();
  if (!canAsk) NoteUnanswered();
  switch (Ask(Prefix(question) + question, "ync")) {
    case 'y':
      return ExistingFile::kReplace;
    case 'n':
      return ExistingFile::kChooseOther;
    case 'c':
      Tell(auPath + texts_(text::kKeptSuffix));
      return ExistingFile::kKeep;
    default:  // no terminal, the end of the input, an interrupt
      if (canAsk) Tell(auPath + texts_(text::kNotWrittenSuffix));
      return ExistingFile::kNoAnswer;
  }
}

std::optional<std::string> TerminalHost::ChooseOtherName(const std::string& auPath) {
  EndProgressLine();
  if (!terminal_.CanAsk()) {
    NoteUnanswered();
    return std::nullopt;
  }
  for (;;) {
    terminal_.Write(std::string(kTerminalPrefix) + texts_(text::kSaveAsTitle) + " [" + auPath +
                    "]: ");
    std::string line;
    if (terminal_.ReadLine(line) != Terminal::Answer::kLine) {
      terminal_.Write("\n");
      Tell(auPath + texts_(text::kNotWrittenSuffix));
      return std::nullopt;
    }
    std::string name = line.empty() ? auPath : line;
    if (!line.empty() && !HasExtension(name)) name += std::string(".") + text::kAuExtension;
    if (name.size() > options_.maxOutputPath) {
      terminal_.Write(std::string(kTerminalPrefix) + name + texts_(text::kNameTooLongSuffix) +
                      "\n");
      continue;
    }
    // An existing name is confirmed here, as the Save As dialog does.
    if (fileExists_(name.c_str())) {
      if (options_.replacing == Replacing::kNever) {
        terminal_.Write(std::string(kTerminalPrefix) + name + texts_(text::kNotReplacedSuffix) +
                        "\n");
        continue;
      }
      if (options_.replacing == Replacing::kAsk) {
        const char c = Ask(std::string(kTerminalPrefix) + name + texts_(text::kExistsSuffix), "yn");
        if (c == 0) {
          Tell(auPath + texts_(text::kNotWrittenSuffix));
          return std::nullopt;
        }
        if (c == 'n') continue;
      }
    }
    return name;
  }
}

void TerminalHost::SaveFailed(const std::string& auPath, const SaveFailure& why) {
  // A folder that is not there is told as the folder, in the system's words.
  const std::size_t slash = auPath.rfind('/');
  if (why.kind == SaveFailure::Kind::kCannotWrite && !why.reason.empty() &&
      slash != std::string::npos && slash > 0) {
    const std::string folder = auPath.substr(0, slash);
    if (!fileExists_(folder.c_str())) {
      Tell(folder + ": " + why.reason);
      return;
    }
  }
  const Text& suffix =
      why.kind == SaveFailure::Kind::kIsInput ? text::kNameIsInputSuffix : text::kAccessSuffix;
  Tell(WithReason(auPath + texts_(suffix), why.reason));
}

void TerminalHost::FileWritten(const std::string& auPath, bool otherLinksKept) {
  Progress(100);
  // The pause lets the user see the full bar; without a bar there is nothing to see.
  if (barOnLine_) terminal_.Pause(100);
  if (otherLinksKept) Tell(auPath + texts_(text::kOtherLinksKeptSuffix));
}

void TerminalHost::InputCutShort(const std::string& wavPath, std::uint64_t missingBytes) {
  TellAbout(wavPath, CutShortText(missingBytes, texts_));
}

void TerminalHost::RunFinished(const RunOutcome& outcome) {
  EndProgressLine();
  if (outcome.AnyWritten() && !outcome.Aborted()) {
    hidden_ = true;
    fileOfSeveral_.clear();  // what follows concerns all the files
    if (options_.announceEnd) Tell(texts_(text::kFinished));
  }
  // One file's unanswered question says it all; of several, the count is
  // easily lost among the other files' lines.
  if (fileCount_ > 1 && unanswered_ > 0) {
    const Text& files = unanswered_ == 1 ? text::kUnansweredFile : text::kUnansweredFiles;
    terminal_.Write(std::string(kTerminalPrefix) + std::to_string(unanswered_) + texts_(files) +
                    "\n");
  }
  ended_ = true;
}

}  // namespace tobrino
