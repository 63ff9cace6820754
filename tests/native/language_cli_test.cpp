// The terminal command speaks the user's language, which it finds in the
// environment as every other command does, run for real.
#include "tests/native/cli_fixture.h"
#include "tests/support/expected_texts.h"

namespace tobrino::testing {
namespace {

// The texts of one language that these tests look for.
struct Said {
  std::string usageStart;
  std::string unknownOption;
  // Appended straight to the file name, so the text brings its own separator with it.
  std::string notFoundSuffix;
  std::string finished;
  std::string tryHelp;
};
const Said kJapanese{expected::kUsageStart, expected::kUnknownOption, expected::kNotFoundSuffix,
                     expected::kFinished, expected::kTryHelp};
const Said kEnglish{expected::english::kUsageStart, expected::english::kUnknownOption,
                    expected::english::kNotFoundSuffix, expected::english::kFinished,
                    expected::english::kTryHelp};

// Environments, and whether the command speaks Japanese in them.
const struct Case {
  LocaleEnvironment locale;
  // The expectations follow gettext's order: LC_ALL beats LC_MESSAGES, which beats LANG. LANGUAGE
  // overrides the result except in the C locale, and its first entry decides here: with
  // LANG=en_US.UTF-8, "ja" gives Japanese, but with LANG=ja_JP.UTF-8, "en_GB:ja" gives English.
  // Languages other than Japanese, such as de_DE, get English.
  bool japanese;
} kCases[] = {
    {{.lang = "C"}, false},
    {{.lang = "POSIX"}, false},
    {{.lang = "C.UTF-8"}, false},
    {{.lang = "en_US.UTF-8"}, false},
    {{.lang = "de_DE.UTF-8"}, false},
    {{.lang = "ja_JP.UTF-8"}, true},
    {{}, false},
    {{.lcAll = "C", .lang = "ja_JP.UTF-8"}, false},
    {{.lcAll = "ja_JP.UTF-8", .lang = "C"}, true},
    {{.lcAll = "en_US.UTF-8", .lcMessages = "ja_JP.UTF-8", .lang = "ja_JP.UTF-8"}, false},
    {{.lcMessages = "ja_JP.UTF-8", .lang = "en_US.UTF-8"}, true},
    {{.lcMessages = "C", .lang = "ja_JP.UTF-8"}, false},
    {{.lang = "en_US.UTF-8", .language = "ja"}, true},
    {{.lang = "ja_JP.UTF-8", .language = "en_GB:ja"}, false},
    {{.lang = "C", .language = "ja"}, false},
};

class Language : public Cli {
 protected:
  // Runs the command in the case's environment.
  Finished RunIn(const Case& c, std::initializer_list<std::string> args) {
    // The setting outlasts this call: later runs in the same test keep this locale until another
    // is set.
    SetLocaleEnvironment(c.locale);
    return Run(args);
  }
  static const Said& SaidIn(const Case& c) { return c.japanese ? kJapanese : kEnglish; }
};

TEST_F(Language, HelpAndUsageErrors) {
  for (const Case& c : kCases) {
    // The help is fetched through Output, not RunIn, so the locale has to be set here first.
    SetLocaleEnvironment(c.locale);
    const std::string help = Output(binary() + " --help");
    // rfind with position 0 matches only at the very start, so the help must open with the usage
    // text.
    EXPECT_EQ(help.rfind(SaidIn(c).usageStart, 0), 0u) << Describe(c.locale) << ":\n" << help;
    // No a.wav exists in this test: the bad option must be reported before any input is looked
    // for, with exit code 2 instead of the 1 of a refused file.
    const Finished wrong = RunIn(c, {"-x", "a.wav"});
    EXPECT_EQ(wrong.exitCode, 2) << Describe(c.locale);
    EXPECT_EQ(wrong.err, "Tobrino: " + SaidIn(c).unknownOption + "-x\n" + SaidIn(c).tryHelp + "\n")
        << Describe(c.locale);
  }
}

TEST_F(Language, ARefusalAndTheFinishMessage) {
  // The second value turns on the finish message that the loop expects.
  Settings(0, 1, 1);
  WriteFile(work() / "voice.wav", Wav16(2, 44100, 441));
  for (const Case& c : kCases) {
    const Finished missing = RunIn(c, {"missing.wav"});
    EXPECT_EQ(missing.exitCode, 1) << Describe(c.locale);
    EXPECT_EQ(missing.err, "Tobrino: missing.wav" + SaidIn(c).notFoundSuffix + "\n")
        << Describe(c.locale);
    // Each round starts without the previous round's output. In the first there is nothing to
    // remove, which fs::remove does not treat as an error.
    fs::remove(work() / "voice.au");
    const Finished written = RunIn(c, {"voice.wav"});
    EXPECT_EQ(written.exitCode, 0) << Describe(c.locale);
    EXPECT_EQ(written.err, "Tobrino: " + SaidIn(c).finished + "\n") << Describe(c.locale);
  }
}

// Everything a user can meet in English, for one refused file of several and
// an existing file kept.
TEST_F(Language, EnglishMessagesOfSeveralFiles) {
  Settings(1, 1, 1);
  SetLocaleEnvironment({.lang = "en_US.UTF-8"});
  WriteFile(work() / "a.wav", Wav16(1, 8000, 100));
  WriteFile(work() / "a.au", "old");
  // Four bytes are too few for a RIFF header, so the refusal expected is "cannot read", not "not a
  // WAV file".
  WriteFile(work() / "bad.wav", "RIFX");
  // Three outcomes in one run: -n keeps a.au without a question, bad.wav is refused, and b.wav was
  // never made.
  const Finished f = Run({"-n", "a.wav", "bad.wav", "b.wav"});
  EXPECT_EQ(f.exitCode, 1);
  // Messages come in argument order. Nothing was converted, so no finish message follows although
  // the settings ask for one.
  EXPECT_EQ(f.err, std::string("Tobrino: a.wav: a.au") + expected::english::kNotReplacedSuffix +
                       "\nTobrino: bad.wav: " + expected::english::kCannotRead +
                       "\nTobrino: b.wav" + expected::english::kNotFoundSuffix + "\n");
  EXPECT_EQ(ReadFile(work() / "a.au"), "old");
}

}  // namespace
}  // namespace tobrino::testing
