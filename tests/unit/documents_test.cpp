// --help and the manual pages, in each language, name what the command reads
// and takes: every format of the reader's table with its sample sizes, and
// every option of the option table in both its spellings, and no option that
// is not in it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "conversion/wave_reader.h"
#include "shell/terminal_command.h"
#include "shell/texts.h"

namespace tobrino::testing {
namespace {

// The manual pages, each with the heading of its options' section.
const struct {
  const char* path;
  const char* optionsHeading;
} kManualPages[] = {{"app/posix/tobrino.1", ".SH OPTIONS"},
                    {"app/posix/ja/tobrino.1", ".SH オプション"}};

// A manual page as its text reads: roff's escaped minus signs and font
// changes taken out, its Greek mu as the letter.
std::string ManualPage(const char* path) {
  std::ifstream in(std::string(TOBRINO_SOURCE_DIR "/") + path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::string page = std::regex_replace(all.str(), std::regex(R"(\\-)"), "-");
  page = std::regex_replace(page, std::regex(R"(\\\(\*m)"), "μ");
  return std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
}

// The name the documents give each format tag of the reader's table.
std::string NameOfTag(std::uint16_t tag) {
  switch (tag) {
    case kTagPcm:
      return "PCM";
    case kTagFloat:
      return "float";
    case kTagALaw:
      return "A-law";
    case kTagMuLaw:
      return "(?:μ|mu)-law";  // as a pattern: the letter, or in English its name
    default:
      ADD_FAILURE() << "format tag " << tag << " has no name in the documents yet";
      return "?";
  }
}

// Each format's name with its sample sizes, as the documents write them:
// "PCM 8/16/24/32".
std::map<std::string, std::string> TableFormats() {
  std::map<std::string, std::string> formats;
  for (const KnownFormat& f : kKnownFormats) {
    std::string& bits = formats[NameOfTag(f.tag)];
    if (!bits.empty()) bits += "/";
    bits += std::to_string(f.bits);
  }
  return formats;
}

void ExpectFormatsNamed(const std::string& document, const char* which) {
  for (const auto& [name, bits] : TableFormats()) {
    const std::regex named(name + R"( ([0-9]+(?:/[0-9]+)*))");
    int found = 0;
    for (auto m = std::sregex_iterator(document.begin(), document.end(), named);
         m != std::sregex_iterator(); ++m) {
      ++found;
      EXPECT_EQ((*m)[1].str(), bits) << which << ": " << name;
    }
    EXPECT_GE(found, 1) << which << " does not name " << name << " " << bits;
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
std::set<std::string> Spellings(const std::vector<std::string>& entries) {
  std::set<std::string> out;
  const std::regex option(R"((^|[\s",])(--?[A-Za-z][-A-Za-z]*))");
  for (const std::string& entry : entries) {
    std::string spelled;
    for (auto m = std::sregex_iterator(entry.begin(), entry.end(), option);
         m != std::sregex_iterator(); ++m) {
      const std::string o = (*m)[2].str();
      if (spelled.find(o) != std::string::npos) continue;  // --output=path after --output
      spelled += (spelled.empty() ? "" : " ") + o;
    }
    if (!spelled.empty()) out.insert(spelled);
  }
  return out;
}

std::set<std::string> TableSpellings() {
  std::set<std::string> out;
  for (const OptionName& o : kOptions) {
    out.insert(o.shortName ? std::string("-") + o.shortName + " " + o.longName : o.longName);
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
