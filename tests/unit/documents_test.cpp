// The documents say what the program does: --help, the manual pages and the
// Windows user's readme.txt, in each language, name every format of the
// reader's table with its sample sizes; --help and the manual pages every
// option of the option table in both its spellings, and no option that is not
// in it; the exit status of each way a file ends as RunExitCode decides it;
// the standard input as the stream it is read as; and every example of au.ini
// shows the values a missing file stands for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/wave_reader.h"
#include "frontend/exit_code.h"
#include "frontend/terminal_command.h"
#include "frontend/texts.h"
#include "settings_file/au_ini.h"

namespace tobrino::testing {
namespace {

// The manual pages, each with the heading of its options' section.
const struct {
  const char* path;
  const char* optionsHeading;
} kManualPages[] = {{"app/posix/tobrino.1", ".SH OPTIONS"},
                    {"app/posix/ja/tobrino.1", ".SH オプション"}};

std::string ReadSource(const char* path) {
  std::ifstream in(std::string(TOBRINO_SOURCE_DIR "/") + path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A manual page as its text reads: roff's escaped minus signs and font
// changes taken out, its Greek mu as the letter.
std::string ManualPage(const char* path) {
  std::string page = ReplaceAll(ReadSource(path), "\\-", "-");
  page = ReplaceAll(page, "\\(*m", "μ");
  for (const char* font : {"\\fB", "\\fI", "\\fR", "\\fP"}) page = ReplaceAll(page, font, "");
  return page;
}

// The names the documents give each format tag of the reader's table.
std::vector<std::string> NamesOfTag(std::uint16_t tag) {
  switch (tag) {
    case kTagPcm:
      return {"PCM"};
    case kTagFloat:
      return {"float"};
    case kTagALaw:
      return {"A-law"};
    case kTagMuLaw:
      return {"μ-law", "mu-law"};  // the letter, or in English its name
    default:
      ADD_FAILURE() << "format tag " << tag << " has no name in the documents yet";
      return {"?"};
  }
}

// Each format's name with its sample sizes, as the documents write them:
// "PCM 8/16/24/32".
std::map<std::uint16_t, std::string> TableFormats() {
  std::map<std::uint16_t, std::string> formats;
  for (const KnownFormat& f : kKnownFormats) {
    std::string& bits = formats[f.tag];
    if (!bits.empty()) bits += "/";
    bits += std::to_string(f.bits);
  }
  return formats;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The sizes written after each "NAME " in a document: "8/16/24" after
// "PCM " in "PCM 8/16/24-bit".
std::vector<std::string> SizesAfter(const std::string& document, const std::string& name) {
  std::vector<std::string> found;
  const std::string lead = name + " ";
  for (std::size_t at = document.find(lead); at != std::string::npos;
       at = document.find(lead, at + 1)) {
    std::size_t end = at + lead.size();
    std::size_t digitsEnd = end;
    while (end < document.size() && (IsDigit(document[end]) || document[end] == '/')) {
      if (IsDigit(document[end])) digitsEnd = end + 1;
      ++end;
    }
    if (digitsEnd > at + lead.size())
      found.push_back(document.substr(at + lead.size(), digitsEnd - at - lead.size()));
  }
  return found;
}

void ExpectFormatsNamed(const std::string& document, const char* which) {
  for (const auto& [tag, bits] : TableFormats()) {
    int found = 0;
    for (const std::string& name : NamesOfTag(tag)) {
      for (const std::string& sizes : SizesAfter(document, name)) {
        ++found;
        EXPECT_EQ(sizes, bits) << which << ": " << name;
      }
    }
    EXPECT_GE(found, 1) << which << " does not name " << NamesOfTag(tag).front() << " " << bits;
  }
}

// The help in each language.
const struct {
  const char* name;
  const char* text;
} kHelps[] = {{"--help in Japanese", text::kUsage.japanese},
              {"--help in English", text::kUsage.english}};

TEST(Documents, HelpAndManualPageNameEveryFormatOfTheReader) {
  for (const auto& help : kHelps) ExpectFormatsNamed(help.text, help.name);
  for (const auto& page : kManualPages) ExpectFormatsNamed(ManualPage(page.path), page.path);
}

// The options a document lists, as "-y --yes" for each entry, from the lines
// that `entry` picks out.
bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::set<std::string> Spellings(const std::vector<std::string>& entries) {
  std::set<std::string> out;
  for (const std::string& entry : entries) {
    std::string spelled;
    // An option begins a line or follows a blank, a quote or a comma: "-y",
    // "--yes", "--output=path" as "--output".
    for (std::size_t i = 0; i < entry.size(); ++i) {
      const bool starts =
          i == 0 || std::string_view(" \t\n\r\f\v\",").find(entry[i - 1]) != std::string_view::npos;
      if (entry[i] != '-' || !starts) continue;
      std::size_t j = i + 1;
      if (j < entry.size() && entry[j] == '-') ++j;
      if (j >= entry.size() || !IsLetter(entry[j])) continue;
      while (j < entry.size() && (IsLetter(entry[j]) || entry[j] == '-')) ++j;
      const std::string o = entry.substr(i, j - i);
      i = j - 1;
      if (spelled.find(o) != std::string::npos) continue;  // --output=path after --output
      spelled += (spelled.empty() ? "" : " ") + o;
    }
    if (!spelled.empty()) out.insert(spelled);
  }
  return out;
}

std::set<std::string> TableSpellings() {
  std::set<std::string> out;
  for (const option* o = kOptions; o->name != nullptr; ++o) {
    const std::string longName = std::string("--") + o->name;
    out.insert(ShortName(*o) ? std::string("-") + ShortName(*o) + " " + longName : longName);
  }
  return out;
}

TEST(Documents, HelpListsEveryOptionOfTheTableAndNoOther) {
  for (const auto& help : kHelps) {
    std::vector<std::string> entries;
    std::istringstream lines(help.text);
    for (std::string line; std::getline(lines, line);) {
      // An option's entry: two blanks, then the option, then its description.
      if (line.rfind("  -", 0) == 0 && line.rfind("  -- ", 0) != 0) {
        entries.push_back(line.substr(0, line.find("  ", 2)));
      }
    }
    EXPECT_EQ(Spellings(entries), TableSpellings()) << help.name;
  }
}

TEST(Documents, ManualPageListsEveryOptionOfTheTableAndNoOther) {
  for (const auto& manual : kManualPages) {
    const std::string page = ManualPage(manual.path);
    const std::size_t from = page.find(manual.optionsHeading);
    ASSERT_NE(from, std::string::npos) << manual.path;
    const std::size_t to = page.find(".SH ", from + 1);
    std::vector<std::string> entries;
    std::istringstream lines(page.substr(from, to - from));
    bool tag = false;
    for (std::string line; std::getline(lines, line);) {
      // The line after .TP is the entry's tag, which names its option.
      if (tag && line.find(" -- ") == std::string::npos && line != ".B --") {
        entries.push_back(line);
      }
      tag = line == ".TP";
    }
    EXPECT_EQ(Spellings(entries), TableSpellings()) << manual.path;
  }
}

// The lines of `text` from the one that begins with `from` up to the next
// that begins with `marker` (not included).
std::string SectionOf(const std::string& text, const std::string& from, const std::string& marker) {
  std::size_t start = text.find("\n" + from);
  if (start == std::string::npos) return {};
  start += 1;
  const std::size_t end = text.find("\n" + marker, start + from.size());
  return text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
}

// A run of one file that ended so.
int ExitCodeOf(RunEnding ending) {
  FileResult file;
  file.path = "a.wav";
  file.ending = ending;
  RunOutcome outcome;
  outcome.files.push_back(file);
  outcome.ending = ending;
  return RunExitCode(outcome, 1);
}

// Each way a file can end, with the words that tell it in each language's
// exit-status entries.
const struct {
  RunEnding ending;
  const char* english;
  const char* japanese;
} kEndingWords[] = {
    {RunEnding::kFinished, "converted and written", "変換して書いた"},
    {RunEnding::kKept, "kept", "残し"},
    {RunEnding::kLoadFailed, "missing", "見つからない"},
    {RunEnding::kAborted, "stopped", "やめた"},
    {RunEnding::kCancelled, "no answer", "答え"},
};

// The manual page's EXIT STATUS entries: the code, and the text of its entry.
std::map<int, std::string> ExitEntries(const std::string& page, const std::string& heading) {
  std::map<int, std::string> entries;
  const std::string section = SectionOf(page, heading, ".SH ");
  std::istringstream lines(section);
  int code = -1;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".B ", 0) == 0 && line.size() == 4 && IsDigit(line[3])) {
      code = line[3] - '0';
    } else if (code >= 0 && line != ".TP" && line != ".nf" && line != ".fi") {
      entries[code] += line + " ";
    }
  }
  return entries;
}

TEST(Documents, ManualPagesTellTheExitStatusOfEachEndingAsTheProgramDecidesIt) {
  const struct {
    const char* path;
    const char* heading;
    bool japanese;
  } pages[] = {{"app/posix/tobrino.1", ".SH EXIT STATUS", false},
               {"app/posix/ja/tobrino.1", ".SH 終了ステータス", true}};
  for (const auto& page : pages) {
    const std::map<int, std::string> entries = ExitEntries(ManualPage(page.path), page.heading);
    ASSERT_EQ(entries.size(), 3u) << page.path;
    ASSERT_EQ(entries.count(kExitUsageError), 1u) << page.path;
    for (const auto& e : kEndingWords) {
      const std::string words = page.japanese ? e.japanese : e.english;
      const int code = ExitCodeOf(e.ending);
      for (const auto& [entryCode, text] : entries) {
        EXPECT_EQ(text.find(words) != std::string::npos, entryCode == code)
            << page.path << ": \"" << words << "\" belongs to exit status " << code
            << " alone; entry " << entryCode << " reads: " << text;
      }
    }
  }
}

TEST(Documents, HelpTellsTheExitStatusAsTheProgramDecidesIt) {
  const struct {
    const char* name;
    const char* text;
    const char* lead;
    const char* separator;
    const char* written;
    const char* kept;
    const char* notWritten;
  } helps[] = {
      {"--help in English", text::kUsage.english, "Exit status: ", ", ", "all written", "kept",
       "not written"},
      {"--help in Japanese", text::kUsage.japanese, "終了コード: ", "、", "すべて書いた", "残した",
       "書かなかった"},
  };
  for (const auto& help : helps) {
    const std::string usage = help.text;
    const std::size_t from = usage.find(help.lead);
    ASSERT_NE(from, std::string::npos) << help.name;
    // The entries run to the end of the sentence, over as many lines as they take.
    std::string line = usage.substr(from + std::strlen(help.lead));
    line = line.substr(0, std::min(line.find("."), line.find("。")));
    // The lines joined, their blanks one.
    std::string joined;
    for (char c : line) {
      const char shown = c == '\n' ? ' ' : c;
      if (shown != ' ' || joined.empty() || joined.back() != ' ') joined += shown;
    }
    std::map<int, std::string> entries;
    for (std::size_t at = 0; at < joined.size();) {
      while (at < joined.size() && joined[at] == ' ') ++at;
      const std::size_t end = joined.find(help.separator, at);
      const std::string entry = joined.substr(at, end - at);
      if (!entry.empty() && IsDigit(entry[0])) entries[entry[0] - '0'] = entry.substr(1);
      at = end == std::string::npos ? joined.size() : end + std::strlen(help.separator);
    }
    ASSERT_EQ(entries.size(), 3u) << help.name << ": " << joined;
    EXPECT_NE(entries[ExitCodeOf(RunEnding::kFinished)].find(help.written), std::string::npos)
        << help.name;
    EXPECT_NE(entries[ExitCodeOf(RunEnding::kKept)].find(help.kept), std::string::npos)
        << help.name;
    EXPECT_NE(entries[ExitCodeOf(RunEnding::kLoadFailed)].find(help.notWritten), std::string::npos)
        << help.name;
    EXPECT_EQ(entries[kExitNotAllDone].find(help.kept), std::string::npos) << help.name;
  }
}

// A file given as "-" is read as a stream: once, in order, as it arrives.
TEST(Documents, ManualPagesTellTheStandardInputAsAStream) {
  const struct {
    const char* path;
    const char* lead;
    const char* says;
    const char* never;
  } pages[] = {
      {"app/posix/tobrino.1", "is the standard input", "read once, in order", "whole"},
      {"app/posix/ja/tobrino.1", "は標準入力で", "一度だけ順に読みます", "すべて読みます"},
  };
  for (const auto& page : pages) {
    const std::string text = ManualPage(page.path);
    const std::size_t at = text.find(page.lead);
    ASSERT_NE(at, std::string::npos) << page.path;
    const std::string paragraph = text.substr(at, text.find(".PP", at) - at);
    EXPECT_NE(paragraph.find(page.says), std::string::npos) << page.path << ": " << paragraph;
    EXPECT_EQ(paragraph.find(page.never), std::string::npos) << page.path << ": " << paragraph;
  }
}

// Every example of au.ini in the documents shows the values that a
// conversion takes where the file, or a key of it, is missing.
TEST(Documents, EveryExampleOfTheSettingsFileShowsWhatAMissingFileStandsFor) {
  const RunSettings missing = ReadRunSettings(std::nullopt, true);
  const std::map<std::string, int> expected = {{kKeyWarnOverWrite, missing.WarnOverWrite ? 1 : 0},
                                               {kKeyMessage, missing.Message ? 1 : 0},
                                               {kKeyConvertToMono, missing.ConvertToMono ? 1 : 0},
                                               {kKeyStandardMuLaw, missing.StandardMuLaw ? 1 : 0}};
  const char* documents[] = {"README.md", "docs/settings.md", "app/posix/tobrino.1",
                             "app/posix/ja/tobrino.1", "release/readme.txt"};
  for (const char* path : documents) {
    const std::string text = ReadSource(path);
    int examples = 0;
    for (std::size_t at = text.find("[Parameters]"); at != std::string::npos;
         at = text.find("[Parameters]", at + 1)) {
      ++examples;
      std::istringstream lines(text.substr(at));
      std::string line;
      std::getline(lines, line);
      std::map<std::string, int> shown;
      while (std::getline(lines, line)) {
        const std::size_t first = line.find_first_not_of(' ');
        const std::size_t equals = line.find('=');
        if (first == std::string::npos || equals == std::string::npos || equals < first) break;
        shown[line.substr(first, equals - first)] = line[equals + 1] - '0';
      }
      EXPECT_EQ(shown, expected) << path << ", example " << examples;
    }
    EXPECT_GE(examples, 1) << path << " shows no example of au.ini";
  }
}

// The numbers written after `name` on `line`, up to the next of `names` or
// the end of the line: "8, 16, 24 or 32" after "PCM".
std::set<int> SizesAfterOnLine(const std::string& line, const std::string& name,
                               const std::vector<std::string>& names) {
  std::set<int> sizes;
  std::size_t at = line.find(name);
  if (at == std::string::npos) return sizes;
  at += name.size();
  std::size_t end = line.size();
  for (const std::string& other : names) {
    const std::size_t o = line.find(other, at);
    if (o != std::string::npos) end = std::min(end, o);
  }
  for (std::size_t i = at; i < end; ++i) {
    if (!IsDigit(line[i])) continue;
    int n = 0;
    while (i < end && IsDigit(line[i])) n = n * 10 + (line[i++] - '0');
    sizes.insert(n);
  }
  return sizes;
}

TEST(Documents, TheWindowsReadmeNamesEveryFormatOfTheReader) {
  const std::string readme = ReadSource("release/readme.txt");
  const struct {
    const char* heading;
    std::vector<std::pair<std::uint16_t, std::string>> names;
  } parts[] = {
      {"■ 読み込める WAV ファイル",
       {{kTagPcm, "PCM"}, {kTagFloat, "浮動小数点"}, {kTagALaw, "A-law"}, {kTagMuLaw, "µ-law"}}},
      {"* WAV files it reads",
       {{kTagPcm, "PCM"},
        {kTagFloat, "Floating point"},
        {kTagALaw, "A-law"},
        {kTagMuLaw, "mu-law"}}},
  };
  for (const auto& part : parts) {
    const std::string section =
        SectionOf(readme, part.heading, std::string(part.heading).substr(0, 2));
    ASSERT_FALSE(section.empty()) << part.heading;
    std::vector<std::string> names;
    for (const auto& [tag, name] : part.names) names.push_back(name);
    std::map<std::uint16_t, std::set<int>> found;
    std::istringstream lines(section);
    for (std::string line; std::getline(lines, line);) {
      // A format is listed on a line of its own, as an item of the list.
      if (line.find("・") == std::string::npos && line.rfind("  - ", 0) != 0) continue;
      for (const auto& [tag, name] : part.names) {
        for (int size : SizesAfterOnLine(line, name, names)) found[tag].insert(size);
      }
    }
    std::map<std::uint16_t, std::set<int>> expected;
    for (const KnownFormat& f : kKnownFormats) expected[f.tag].insert(f.bits);
    EXPECT_EQ(found, expected) << part.heading;
  }
}

}  // namespace
}  // namespace tobrino::testing
