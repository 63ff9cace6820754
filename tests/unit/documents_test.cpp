// --help and the manual pages, in each language, name what the command reads
// and takes: every format of the reader's table with its sample sizes, and
// every option of the option table in both its spellings, and no option that
// is not in it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/wave_reader.h"
#include "frontend/terminal_command.h"
#include "frontend/texts.h"

namespace tobrino::testing {
namespace {

// The manual pages, each with the heading of its options' section.
const struct {
  const char* path;
  const char* optionsHeading;
} kManualPages[] = {{"app/posix/tobrino.1", ".SH OPTIONS"},
                    {"app/posix/ja/tobrino.1", ".SH オプション"}};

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
  std::ifstream in(std::string(TOBRINO_SOURCE_DIR "/") + path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::string page = ReplaceAll(all.str(), "\\-", "-");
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

}  // namespace
}  // namespace tobrino::testing
