// What tobrino.exe's version information and manifest must hold, checked on
// their bytes wherever they come from: the compiled .res file or the built
// executable. The version numbers come from the build (TOBRINO_EXPECTED_*).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/byte_fields.h"

namespace tobrino::testing {

// ---------------------------------------------------------------------------
// Version information: a tree of nodes, each a length, a value length, a
// type (1: the value is UTF-16 text), a UTF-16 key, the value and the
// children, every part aligned to 32 bits.

struct VersionNode {
  // Filled up to the key's zero unit, which is not kept.
  std::u16string key;
  std::string value;  // the value's bytes
  bool text = false;
  // Kept in file order. A node owns its children by value, so pointers from Child() last only as
  // long as the tree does and this vector is not changed.
  std::vector<VersionNode> children;

  // Looks at direct children only and takes the first one with this key. The comparison is exact,
  // including case; null means no such child.
  const VersionNode* Child(const std::u16string& name) const {
    for (const VersionNode& c : children) {
      if (c.key == name) return &c;
    }
    return nullptr;
  }
  // A text value without its terminating NULs.
  std::u16string Text() const {
    // Reads the bytes as little-endian pairs; a lone last byte is left out because i + 1 must stay
    // inside the value. All trailing zero units go, so a value padded with several NULs still
    // equals the plain expected string.
    std::u16string t;
    for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
      t += static_cast<char16_t>(U16(value, i));
    }
    while (!t.empty() && t.back() == u'\0') t.pop_back();
    return t;
  }
};

// Parses the node at `at`, which must end by `end`; nullopt with `problem`
// set when a length does not fit.
inline std::optional<VersionNode> ParseVersionNode(const std::string& b, std::size_t at,
                                                   std::size_t end, std::string& problem) {
  // Rounds up to a multiple of 4: 6 becomes 8, 8 stays 8, 9 becomes 12. Offsets count from the
  // start of `b`, so the version block has to begin at byte 0 of it for the alignment to hold.
  const auto align = [](std::size_t n) { return (n + 3) & ~std::size_t{3}; };
  // The three 16-bit header fields take 6 bytes; this check has to come before they are read.
  if (at + 6 > end) {
    problem = "a node header runs past its parent at byte " + std::to_string(at);
    return std::nullopt;
  }
  const std::size_t length = U16(b, at);
  const std::size_t valueLength = U16(b, at + 2);
  const unsigned type = U16(b, at + 4);
  // The minimum of 6 also keeps the child loop below moving: a child of length 0 would leave it at
  // the same offset for ever. The upper bound keeps a child inside its parent, and so inside `b`.
  if (length < 6 || at + length > end) {
    problem = "a node's length runs past its parent at byte " + std::to_string(at);
    return std::nullopt;
  }
  const std::size_t nodeEnd = at + length;
  VersionNode node;
  node.text = type == 1;
  // For the root key VS_VERSION_INFO at byte 0, the 15 units run from 6 to 36, the zero unit ends
  // at 38 and the value starts at 40; its 52 bytes end at 92, where the first child begins.
  std::size_t p = at + 6;
  // Stops at the zero unit or at the node's end. Without a zero unit, p + 2 lands past the node
  // and the value check below rejects it.
  for (; p + 1 < nodeEnd && U16(b, p) != 0; p += 2) node.key += static_cast<char16_t>(U16(b, p));
  p = align(p + 2);
  // The length of a text value counts 16-bit units, that of a binary value bytes: "Tobrino" with
  // its NUL is 8 units, so 16 bytes.
  const std::size_t valueBytes = node.text ? 2 * valueLength : valueLength;
  if (p + valueBytes > nodeEnd) {
    problem = "the value of a node runs past it at byte " + std::to_string(at);
    return std::nullopt;
  }
  node.value = b.substr(p, valueBytes);
  // May step past nodeEnd when a leaf ends without padding; the loop then does not run.
  p = align(p + valueBytes);
  while (p < nodeEnd) {
    std::optional<VersionNode> child = ParseVersionNode(b, p, nodeEnd, problem);
    // `problem` already holds the message of the innermost node that failed, so it is passed up
    // unchanged.
    if (!child) return std::nullopt;
    // The padding between siblings is outside the child's length, hence the rounding: a child of
    // 37 bytes at 40 ends at 77 and the next starts at 80. The length is read again from `b`
    // because VersionNode does not keep it.
    p = align(p + U16(b, p));
    node.children.push_back(std::move(*child));
  }
  return node;
}

// The version information as the file's properties show it: the fixed part,
// the strings of the table "041104B0" (Japanese, UTF-16) and the translation.
inline void ExpectVersionInfo(const std::string& bytes) {
  std::string problem;
  const std::optional<VersionNode> root = ParseVersionNode(bytes, 0, bytes.size(), problem);
  // An ASSERT leaves this helper at once, which protects the dereferences that follow; the calling
  // test goes on unless it checks for fatal failures itself.
  ASSERT_TRUE(root.has_value()) << problem;
  EXPECT_EQ(U16(bytes, 0), bytes.size()) << "the root's length is the resource's size";
  EXPECT_TRUE(root->key == u"VS_VERSION_INFO");
  // 13 fields of 4 bytes. It is an ASSERT so that the loop over `fixed` cannot read past the
  // value.
  ASSERT_EQ(root->value.size(), 52u) << "VS_FIXEDFILEINFO";
  // Major number in the high 16 bits, minor in the low: 2 and 5 would give 0x00020005.
  const std::uint32_t version =
      std::uint32_t{TOBRINO_EXPECTED_VERSION_MAJOR} << 16 | TOBRINO_EXPECTED_VERSION_MINOR;
  // The order is the layout: entry i is compared with the 32-bit field at byte 4 * i, so
  // dwFileVersionMS, entry 2, is read from byte 8. An entry moved or left out shifts all that
  // follow.
  const struct {
    const char* field;
    std::uint32_t value;
  } fixed[] = {
      {"dwSignature", 0xFEEF04BD},
      {"dwStrucVersion", 0x00010000},
      {"dwFileVersionMS", version},
      {"dwFileVersionLS", 0},
      {"dwProductVersionMS", version},
      {"dwProductVersionLS", 0},
      {"dwFileFlagsMask: VS_FFI_FILEFLAGSMASK", 0x3F},
      {"dwFileFlags", 0},
      {"dwFileOS: VOS_NT_WINDOWS32", 0x00040004},
      {"dwFileType: VFT_APP", 1},
      {"dwFileSubtype", 0},
      {"dwFileDateMS", 0},
      {"dwFileDateLS", 0},
  };
  for (std::size_t i = 0; i < std::size(fixed); ++i) {
    EXPECT_EQ(U32(root->value, 4 * i), fixed[i].value) << fixed[i].field;
  }

  const VersionNode* strings = root->Child(u"StringFileInfo");
  ASSERT_NE(strings, nullptr) << "StringFileInfo";
  // Guarantees that children[0] exists.
  ASSERT_EQ(strings->children.size(), 1u) << "one string table";
  const VersionNode& table = strings->children[0];
  EXPECT_TRUE(table.key == u"041104B0") << "the table of Japanese in UTF-16";
  // The macro has to be a u"..." literal; a narrow one would not compile here.
  const std::u16string expectedVersion = TOBRINO_EXPECTED_VERSION;
  const std::map<std::u16string, std::u16string> expected = {
      {u"FileDescription", u"Tobrino"},      {u"FileVersion", expectedVersion},
      {u"InternalName", u"tobrino"},         {u"LegalCopyright", u"(C) 2026 Tobrino 開発チーム"},
      {u"OriginalFilename", u"tobrino.exe"}, {u"ProductName", u"Tobrino"},
      {u"ProductVersion", expectedVersion},
  };
  std::map<std::u16string, std::u16string> found;
  for (const VersionNode& s : table.children) {
    EXPECT_TRUE(s.text) << "a text value";
    // With a repeated key the last value wins.
    found[s.key] = s.Text();
  }
  // Whole maps are compared, so a string too many fails as well as a missing or different one.
  EXPECT_TRUE(found == expected) << "the strings differ: " << found.size() << " found, "
                                 << expected.size() << " expected";
  // Names each expected string that is missing or differs; an extra one shows only in the counts
  // above. Narrowing the key for the message is exact because the keys are ASCII.
  for (const auto& [key, value] : expected) {
    const auto f = found.find(key);
    EXPECT_TRUE(f != found.end() && f->second == value)
        << "string " << std::string(key.begin(), key.end());
  }

  const VersionNode* variables = root->Child(u"VarFileInfo");
  ASSERT_NE(variables, nullptr) << "VarFileInfo";
  const VersionNode* translation = variables->Child(u"Translation");
  ASSERT_NE(translation, nullptr) << "Translation";
  // One pair of 16-bit numbers, language then code page. They repeat the string table's key:
  // 0x0411, and 0x04B0, which is 1200. Change the two together.
  ASSERT_EQ(translation->value.size(), 4u) << "one language";
  EXPECT_EQ(U16(translation->value, 0), 0x0411u) << "Japanese";
  EXPECT_EQ(U16(translation->value, 2), 1200u) << "UTF-16";
}

// ---------------------------------------------------------------------------
// The manifest: a small XML reader (elements, attributes, text, comments and
// the declaration) and what the elements must say.

struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;
  // The element's own character data, pieces between children and comments joined and blanks kept;
  // entities stay as written.
  std::string text;
  std::vector<XmlElement> children;

  // Direct children only. The pointers lead into `children` and end with the element.
  std::vector<const XmlElement*> All(const std::string& child) const {
    std::vector<const XmlElement*> found;
    for (const XmlElement& c : children) {
      if (c.name == child) found.push_back(&c);
    }
    return found;
  }
  // Null both when the child is missing and when it occurs more than once, so a null check on the
  // result also rejects duplicates.
  const XmlElement* One(const std::string& child) const {
    const std::vector<const XmlElement*> found = All(child);
    return found.size() == 1 ? found[0] : nullptr;
  }
  // "(none)" sets a missing attribute apart from an empty one in a failure message.
  std::string Attribute(const std::string& a) const {
    const auto f = attributes.find(a);
    return f == attributes.end() ? "(none)" : f->second;
  }
};

// Recursive descent over one cursor, at_, that each method leaves just behind what it has read.
// Document() starts wherever the cursor stands, so a reader serves for a single call. Namespaces
// are not resolved: a prefix stays part of the name, and xmlns is an attribute like the others.
class XmlReader {
 public:
  explicit XmlReader(std::string text) : s_(std::move(text)) {}

  // The root element; nullopt with problem() set when the text is not
  // well-formed.
  std::optional<XmlElement> Document() {
    SkipMisc();
    XmlElement root;
    if (!Element(root)) return std::nullopt;
    SkipMisc();
    if (at_ != s_.size()) {
      Fail("text after the root element");
      return std::nullopt;
    }
    return root;
  }
  const std::string& problem() const { return problem_; }

 private:
  bool Fail(const std::string& why) {
    // Keeps the first problem, with the byte where the cursor stood then.
    if (problem_.empty()) problem_ = why + " at byte " + std::to_string(at_);
    return false;
  }
  bool Starts(const char* t) const {
    // At the end of the text this compares with an empty string and yields false. compare() throws
    // if at_ is beyond the size, so at_ must never pass it.
    return s_.compare(at_, std::char_traits<char>::length(t), t) == 0;
  }
  void SkipSpace() {
    while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
  }
  // Blanks, comments and the declaration.
  void SkipMisc() {
    for (;;) {
      SkipSpace();
      if (Starts("<!--")) {
        const std::size_t end = s_.find("-->", at_ + 4);
        // An unclosed comment moves the cursor to the end; inside an element, that is then
        // reported as a missing end tag.
        at_ = end == std::string::npos ? s_.size() : end + 3;
      } else if (Starts("<?")) {
        const std::size_t end = s_.find("?>", at_ + 2);
        at_ = end == std::string::npos ? s_.size() : end + 2;
      } else {
        return;
      }
    }
  }
  std::string Name() {
    const std::size_t from = at_;
    while (at_ < s_.size() &&
           (std::isalnum(static_cast<unsigned char>(s_[at_])) || s_[at_] == ':' || s_[at_] == '_' ||
            s_[at_] == '-' || s_[at_] == '.')) {
      ++at_;
    }
    // Empty when no name character stands here; callers treat that as an error.
    return s_.substr(from, at_ - from);
  }
  bool Element(XmlElement& e) {
    if (!Starts("<")) return Fail("no element");
    ++at_;
    e.name = Name();
    if (e.name.empty()) return Fail("an element without a name");
    for (;;) {
      SkipSpace();
      if (Starts("/>")) {
        at_ += 2;
        return true;
      }
      if (Starts(">")) {
        ++at_;
        break;
      }
      const std::string attribute = Name();
      SkipSpace();
      if (attribute.empty() || !Starts("=")) return Fail("a broken attribute");
      ++at_;
      SkipSpace();
      if (at_ >= s_.size() || (s_[at_] != '"' && s_[at_] != '\'')) {
        return Fail("an attribute value without quotes");
      }
      const char quote = s_[at_++];
      const std::size_t end = s_.find(quote, at_);
      if (end == std::string::npos) return Fail("an attribute value without its end");
      // Tested before the assignment, which would otherwise silently replace the first value.
      if (e.attributes.count(attribute)) return Fail("attribute " + attribute + " twice");
      e.attributes[attribute] = s_.substr(at_, end - at_);
      at_ = end + 1;
    }
    for (;;) {
      if (at_ >= s_.size()) return Fail("element " + e.name + " without its end tag");
      // The order matters, since all three markers begin with "<": comment, then end tag, then
      // child. A declaration or CDATA section in the content reaches the last one and fails for
      // want of a name.
      if (Starts("<!--")) {
        SkipMisc();
      } else if (Starts("</")) {
        at_ += 2;
        if (Name() != e.name) return Fail("an end tag that is not </" + e.name + ">");
        SkipSpace();
        if (!Starts(">")) return Fail("a broken end tag");
        ++at_;
        return true;
      } else if (Starts("<")) {
        XmlElement child;
        // The child's own Fail() has set the problem already.
        if (!Element(child)) return false;
        e.children.push_back(std::move(child));
      } else {
        e.text += s_[at_++];
      }
    }
  }

  const std::string s_;
  std::size_t at_ = 0;
  std::string problem_;
};

inline std::string Trimmed(const std::string& t) {
  const std::size_t from = t.find_first_not_of(" \t\r\n");
  if (from == std::string::npos) return "";
  // For "\n false " the first kept index is 2 and the last 6, so 6 - 2 + 1 = 5 characters remain.
  return t.substr(from, t.find_last_not_of(" \t\r\n") - from + 1);
}

inline std::string Lower(std::string t) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF.
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

// The manifest: no elevation, Common Controls 6, Windows 7 to 11, and
// unaware of the display's DPI.
inline void ExpectManifest(const std::string& bytes) {
  // The reader would skip blanks before the declaration; this check insists on it at byte 0, so a
  // byte-order mark fails too.
  EXPECT_EQ(bytes.compare(0, 5, "<?xml"), 0) << "starts with the XML declaration";
  XmlReader reader(bytes);
  const std::optional<XmlElement> root = reader.Document();
  ASSERT_TRUE(root.has_value()) << "not well-formed: " << reader.problem();
  EXPECT_EQ(root->name, "assembly");
  EXPECT_EQ(root->Attribute("xmlns"), "urn:schemas-microsoft-com:asm.v1");
  EXPECT_EQ(root->Attribute("manifestVersion"), "1.0");

  const XmlElement* trust = root->One("trustInfo");
  ASSERT_NE(trust, nullptr) << "trustInfo";
  EXPECT_EQ(trust->Attribute("xmlns"), "urn:schemas-microsoft-com:asm.v3");
  const XmlElement* security = trust->One("security");
  ASSERT_NE(security, nullptr) << "trustInfo/security";
  const XmlElement* privileges = security->One("requestedPrivileges");
  ASSERT_NE(privileges, nullptr) << "security/requestedPrivileges";
  const XmlElement* level = privileges->One("requestedExecutionLevel");
  ASSERT_NE(level, nullptr) << "requestedExecutionLevel";
  EXPECT_EQ(level->Attribute("level"), "asInvoker");
  EXPECT_EQ(level->Attribute("uiAccess"), "false");

  const XmlElement* dependency = root->One("dependency");
  ASSERT_NE(dependency, nullptr) << "dependency";
  const XmlElement* dependent = dependency->One("dependentAssembly");
  ASSERT_NE(dependent, nullptr) << "dependentAssembly";
  const XmlElement* identity = dependent->One("assemblyIdentity");
  ASSERT_NE(identity, nullptr) << "assemblyIdentity";
  const std::map<std::string, std::string> controls = {
      {"type", "win32"},
      {"name", "Microsoft.Windows.Common-Controls"},
      {"version", "6.0.0.0"},
      {"processorArchitecture", "*"},
      {"publicKeyToken", "6595b64144ccf1df"},
      {"language", "*"},
  };
  // Compares the full attribute map, so an extra attribute fails. The "*" entries are literal
  // text, not patterns.
  EXPECT_EQ(identity->attributes, controls) << "Common Controls 6";

  const XmlElement* compatibility = root->One("compatibility");
  ASSERT_NE(compatibility, nullptr) << "compatibility";
  EXPECT_EQ(compatibility->Attribute("xmlns"), "urn:schemas-microsoft-com:compatibility.v1");
  const XmlElement* application = compatibility->One("application");
  ASSERT_NE(application, nullptr) << "compatibility/application";
  std::set<std::string> systems;
  for (const XmlElement* os : application->All("supportedOS")) {
    // GUIDs may be written in either case. The set ignores order and repeats, and a supportedOS
    // without an Id enters as "(none)" and fails the comparison.
    systems.insert(Lower(os->Attribute("Id")));
  }
  const std::set<std::string> expectedSystems = {
      "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
      "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
      "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
      "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
  };
  EXPECT_EQ(systems, expectedSystems) << "supportedOS";

  // Not the application element under compatibility: One() sees only the root's direct children,
  // so the two do not clash.
  const XmlElement* settingsOwner = root->One("application");
  ASSERT_NE(settingsOwner, nullptr) << "application (asm.v3)";
  EXPECT_EQ(settingsOwner->Attribute("xmlns"), "urn:schemas-microsoft-com:asm.v3");
  const XmlElement* settings = settingsOwner->One("windowsSettings");
  ASSERT_NE(settings, nullptr) << "windowsSettings";
  const XmlElement* dpiAware = settings->One("dpiAware");
  ASSERT_NE(dpiAware, nullptr) << "dpiAware";
  EXPECT_EQ(dpiAware->Attribute("xmlns"), "http://schemas.microsoft.com/SMI/2005/WindowsSettings");
  EXPECT_EQ(Lower(Trimmed(dpiAware->text)), "false") << "DPI-unaware";
  // Newer Windows 10 systems prefer dpiAwareness and older ones know only dpiAware, so both must
  // say the same.
  const XmlElement* dpiAwareness = settings->One("dpiAwareness");
  ASSERT_NE(dpiAwareness, nullptr) << "dpiAwareness";
  EXPECT_EQ(dpiAwareness->Attribute("xmlns"),
            "http://schemas.microsoft.com/SMI/2016/WindowsSettings");
  EXPECT_EQ(Lower(Trimmed(dpiAwareness->text)), "unaware") << "DPI-unaware";
  // Searches the raw text, comments and attributes included, so even a comment with this word
  // fails.
  EXPECT_EQ(Lower(bytes).find("permonitor"), std::string::npos) << "no per-monitor awareness";
}

}  // namespace tobrino::testing
