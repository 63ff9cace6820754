// The policy both platforms share, with scripted facts: the pending names,
// the making of a pending file, the cleanup of dead ones, and the rules of
// writing under a name.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/pending_names.h"
#include "platform/stale_files.h"
#include "platform/writing_rules.h"

namespace tobrino {
namespace {

// A pending name is the process id in decimal and the token in lower-case hex, padded to sixteen
// digits. Recognition is looser than making: in the cases below a token of one or four digits
// passes, while an empty one, upper-case digits, an id that is not a number, a third number or
// anything after .tmp does not.
TEST(PendingNames, OnePatternMadeAndRecognised) {
  EXPECT_EQ(PendingName(32, 0x0123456789abcdefu), ".tobrino-32-0123456789abcdef.tmp");
  // Token 0 still fills sixteen digits, and the id is written as it is, without padding.
  EXPECT_EQ(PendingName(4194303, 0), ".tobrino-4194303-0000000000000000.tmp");
  // The token differs from run to run, so there is no fixed text to compare with; the check is
  // that what PendingName writes, IsPendingName accepts.
  EXPECT_TRUE(IsPendingName(PendingName(1, UnpredictableToken())));
  const struct {
    const char* name;
    bool pending;
  } cases[] = {
      {".tobrino-12-0.tmp", true},  // a counter of the earlier programs: digits are hex too
      {".tobrino-12-00ff.tmp", true},
      {".tobrino-12-00FF.tmp", false},  // tokens are written in
                                        // lower case
      {".tobrino--0.tmp", false},
      {".tobrino-12-.tmp", false},
      {".tobrino-x-1.tmp", false},
      {".tobrino-12-3.tmpx", false},
      {"tobrino-12-3.tmp", false},
      {".tobrino-12.tmp", false},
      {".tobrino-1-2-3.tmp", false},
      {".tobrino-.tmp", false},
      {"au.ini", false},
      {"au.ini.~32-0.tmp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPendingName(c.name), c.pending) << c.name;
}

// A set keeps one copy of equal values, so a size of 1000 after 1000 draws means that no two
// tokens were alike. For 64-bit values drawn evenly, a chance repeat among so few is negligible.
TEST(PendingNames, TokensAreNotForeseeable) {
  std::set<std::uint64_t> tokens;
  for (int i = 0; i < 1000; ++i) tokens.insert(UnpredictableToken());
  EXPECT_EQ(tokens.size(), 1000u);
}

// A scripted platform: the outcome of each step, in order, and the steps
// asked for.
class ScriptedCreation final : public PendingCreation {
 public:
  // Each queue holds the outcomes of one kind of step, first call first. An empty queue stands for
  // success, so a case scripts only the calls up to the last one that goes wrong: with holds =
  // {kBusy} the first TakeHold gives kBusy and the second finds nothing left and gives kHeld.
  std::deque<Made> made;
  std::deque<Hold> holds;
  std::deque<bool> named;
  // The four methods append here in the order they are called, so the tests can check the sequence
  // of steps as well as the result.
  std::vector<std::string> steps;

  Made Create(const std::string& name) override {
    // The step is recorded before its outcome is read, so attempts that end in kTaken or kFailed
    // are listed too.
    steps.push_back("create " + name);
    // front() and pop_front() on an empty deque are undefined, hence the test for empty before
    // both.
    const Made m = made.empty() ? Made::kMade : made.front();
    if (!made.empty()) made.pop_front();
    return m;
  }
  Hold TakeHold() override {
    steps.push_back("hold");
    const Hold h = holds.empty() ? Hold::kHeld : holds.front();
    if (!holds.empty()) holds.pop_front();
    return h;
  }
  bool StillNamed() override {
    steps.push_back("still named");
    const bool n = named.empty() || named.front();
    if (!named.empty()) named.pop_front();
    return n;
  }
  // Dropping has no outcome to script; it only leaves its mark between a failed attempt and the
  // next create.
  void Drop() override { steps.push_back("drop"); }
};

// The steps without the names, which are random.
std::vector<std::string> Kinds(const std::vector<std::string>& steps) {
  std::vector<std::string> kinds;
  // rfind with position 0 can match only at the start, which makes it a prefix test. "create
  // .tobrino-77-..." becomes "create"; "hold", "still named" and "drop" pass unchanged.
  for (const std::string& s : steps) kinds.push_back(s.rfind("create ", 0) == 0 ? "create" : s);
  return kinds;
}

// MakePendingFile creates, takes the lock, then checks that the name still leads to the file.
// Between creating and locking, a cleanup may lock or remove the new file, since nothing yet marks
// it as in use; either way the file is dropped and a new attempt starts. A taken name is retried
// without a drop, because nothing was made. kFailed ends the run at once, and kUnsupported goes on
// without a lock.
TEST(PendingNames, AFileIsKeptOnlyOnceItIsHeldAndStillNamed) {
  using Made = PendingCreation::Made;
  using Hold = PendingCreation::Hold;
  const struct {
    const char* what;
    std::deque<Made> made;
    std::deque<Hold> holds;
    std::deque<bool> named;
    bool result;
    std::vector<std::string> steps;
  } cases[] = {
      {"made, held, named", {}, {}, {}, true, {"create", "hold", "still named"}},
      {"a name taken: another one",
       {Made::kTaken, Made::kMade},
       {},
       {},
       true,
       {"create", "create", "hold", "still named"}},
      {"no file can be made", {Made::kFailed}, {}, {}, false, {"create"}},
      {"taken by a cleanup before its lock",
       {},
       {Hold::kBusy},
       {},
       true,
       {"create", "hold", "drop", "create", "hold", "still named"}},
      {"removed by a cleanup before its lock",
       {},
       {},
       {false},
       true,
       {"create", "hold", "still named", "drop", "create", "hold", "still named"}},
      {"a file system without locks",
       {},
       {Hold::kUnsupported},
       {},
       true,
       {"create", "hold", "still named"}},
  };
  for (const auto& c : cases) {
    // A new object for each case, so that no steps or unused outcomes carry over from the one
    // before.
    ScriptedCreation creation;
    creation.made = c.made;
    creation.holds = c.holds;
    creation.named = c.named;
    std::string name;
    EXPECT_EQ(MakePendingFile(creation, 77, name), c.result) << c.what;
    EXPECT_EQ(Kinds(creation.steps), c.steps) << c.what;
    // The name is looked at only after success; the test expects nothing of it when the call
    // returns false.
    if (c.result) {
      EXPECT_TRUE(IsPendingName(name)) << name;
      EXPECT_EQ(name.rfind(".tobrino-77-", 0), 0u) << name;
      // The name check has to come after the lock: done earlier, it would miss a removal that
      // happens just before the lock is taken.
      EXPECT_EQ(creation.steps.back(), "still named") << c.what;
    }
  }
}

TEST(PendingNames, EveryAttemptHasANewNameAndTheyEnd) {
  // Names that someone else has made already, however many: each attempt
  // draws another, so that none can be taken before the run; the attempts
  // end, and then nothing was made.
  ScriptedCreation creation;
  // The script must outlast the attempts. Once it ran dry, Create would answer kMade and the call
  // would succeed; the bound of fewer than 1000 steps below matches this.
  creation.made.assign(1000, PendingCreation::Made::kTaken);
  std::string name;
  EXPECT_FALSE(MakePendingFile(creation, 5, name));
  // With kTaken each time there is no hold or drop, so the steps are all "create" with a name.
  // Equal sizes of set and list therefore mean that no name was tried twice.
  std::set<std::string> names(creation.steps.begin(), creation.steps.end());
  EXPECT_EQ(names.size(), creation.steps.size());
  EXPECT_GE(creation.steps.size(), 16u);
  EXPECT_LT(creation.steps.size(), 1000u);
}

// A scripted folder: its entries, the locks that live runs hold, and what
// the sweep did.
class ScriptedFolder final : public FolderSweep {
 public:
  // The map is sorted by name, so Names() returns a fixed order and the expected steps can be
  // built by walking the same map.
  std::map<std::string, Entry> entries;
  std::set<std::string> held;      // locked by a live run
  std::set<std::string> unopened;  // cannot be opened
  std::vector<std::string> steps;

  std::vector<std::string> Names() override {
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries) names.push_back(name);
    return names;
  }
  // at() throws for a name that is not in the folder, where operator[] would quietly add an empty
  // entry.
  Entry Look(const std::string& name) override { return entries.at(name); }
  Lock TakeLock(const std::string& name) override {
    // Recorded before the outcome, so a lock that was refused shows up as an attempt. A name in
    // both sets counts as one that cannot be opened.
    steps.push_back("lock " + name);
    if (unopened.count(name)) return Lock::kNone;
    return held.count(name) ? Lock::kHeld : Lock::kTaken;
  }
  // The entry stays in the map; only the step is noted. The test can thus still walk the full
  // folder after the sweep.
  void RemoveLocked(const std::string& name) override { steps.push_back("remove " + name); }
};

// Name, kind and owner are judged first, and what fails there is not even locked. Among the user's
// own pending files the lock decides: taken means the run is dead and the file goes, held or not
// openable means it stays.
TEST(StaleFiles, OnlyTheUsersDeadPendingFilesGo) {
  const std::uint32_t user = 1000;
  const Entry mine{Entry::Kind::kFile, user};
  ScriptedFolder folder;
  const std::string dead = PendingName(4194303, 1);
  const std::string live = PendingName(4194303, 2);  // the same process id: it proves nothing
  const std::string others = PendingName(9, 3);
  const std::string link = PendingName(9, 4);
  const std::string sub = PendingName(9, 5);
  const std::string closed = PendingName(9, 6);
  folder.entries = {
      {dead, mine},
      {live, mine},
      {others, Entry{Entry::Kind::kFile, 1001}},
      {link, Entry{Entry::Kind::kLink, user}},
      {sub, Entry{Entry::Kind::kFolder, user}},
      {closed, mine},
      {".tobrino-x-1.tmp", mine},
      {"voice.au", mine},
  };
  folder.held = {live};
  folder.unopened = {closed};
  RemoveStale(folder, user);
  std::vector<std::string> expected;
  // In map order this gives four steps: lock and remove for the dead file, lock for the live one,
  // lock for the closed one. Comparing the whole list also catches a lock tried on the link, the
  // subfolder or another user's file.
  for (const auto& [name, entry] : folder.entries) {
    if (name == dead || name == live || name == closed) expected.push_back("lock " + name);
    if (name == dead) expected.push_back("remove " + name);
  }
  EXPECT_EQ(folder.steps, expected);
}

// FirstTime remembers the identity as it answers, so asking again gives false. Both numbers count:
// {1, 3} and {2, 2} each share one with {1, 2} and are still new folders.
TEST(StaleFiles, EachFolderIsLookedThroughOnce) {
  SweptFolders swept;
  EXPECT_TRUE(swept.FirstTime(FileIdentity{1, 2}));
  EXPECT_FALSE(swept.FirstTime(FileIdentity{1, 2}));
  EXPECT_TRUE(swept.FirstTime(FileIdentity{1, 3}));
  EXPECT_TRUE(swept.FirstTime(FileIdentity{2, 2}));
}

// DecideWrite weighs what stands at the name, the folder, how the name was reached and who writes.
// The same link can be replaced, followed or refused: replaced under a derived name, followed
// under one the user gave, refused in a shared folder when it belongs to neither the writer nor
// the folder's owner.
TEST(WritingRules, WhatEachNameAllows) {
  using Kind = Entry::Kind;
  using Step = Decision::Step;
  const std::uint32_t user = 1000, root = 0, other = 1001;
  const Folder own{user, false};
  const Folder shared{root, true};  // a sticky folder of root's that every user writes
  const Decision create{Step::kCreate, Denial::kNone};
  const Decision replace{Step::kReplace, Denial::kNone};
  const Decision follow{Step::kFollow, Denial::kNone};
  const Decision straight{Step::kStraight, Denial::kNone};
  // A refusal carries its reason; the four other decisions above carry kNone.
  auto refuse = [](Denial why) { return Decision{Step::kRefuse, why}; };
  const struct {
    const char* what;
    Entry entry;
    Folder folder;
    Reach reach;
    std::uint32_t who;
    Decision decision;
  } cases[] = {
      {"a new name", {Kind::kNone}, own, Reach::kDerived, user, create},
      {"a new name the user gave", {Kind::kNone}, own, Reach::kUser, user, create},
      {"a link to nowhere",
       {Kind::kNone},
       own,
       Reach::kThroughLink,
       user,
       refuse(Denial::kNotFound)},
      {"the user's file", {Kind::kFile, user}, own, Reach::kDerived, user, replace},
      {"a file the user may not write",
       {Kind::kFile, user, false},
       own,
       Reach::kUser,
       user,
       refuse(Denial::kDenied)},
      {"a folder", {Kind::kFolder, user}, own, Reach::kDerived, user, refuse(Denial::kIsFolder)},
      {"a link under the program's name goes as a name",
       {Kind::kLink, user},
       own,
       Reach::kDerived,
       user,
       replace},
      {"a link the user gave is followed", {Kind::kLink, user}, own, Reach::kUser, user, follow},
      {"a link that a link leads to", {Kind::kLink, user}, own, Reach::kThroughLink, user, follow},
      {"a file a link leads to", {Kind::kFile, user}, own, Reach::kThroughLink, user, replace},
      {"a device the user named", {Kind::kDevice, root}, own, Reach::kUser, user, straight},
      {"a FIFO the user named", {Kind::kFifo, other}, own, Reach::kUser, user, straight},
      {"a device under the program's name",
       {Kind::kDevice, user},
       own,
       Reach::kDerived,
       user,
       refuse(Denial::kNotAFile)},
      {"a FIFO under the program's name",
       {Kind::kFifo, user},
       own,
       Reach::kDerived,
       user,
       refuse(Denial::kNotAFile)},
      {"a device through a link",
       {Kind::kDevice, other},
       own,
       Reach::kThroughLink,
       user,
       refuse(Denial::kNotAFile)},
      {"a socket through a link",
       {Kind::kSocket, user},
       own,
       Reach::kThroughLink,
       user,
       refuse(Denial::kNotAFile)},
      {"something else", {Kind::kOther, user}, own, Reach::kUser, user, refuse(Denial::kNotAFile)},
      // A shared folder: another user's link or file is neither followed
      // nor replaced, for root either; the user's own, and the folder
      // owner's, are.
      {"another's link, shared, for root",
       {Kind::kLink, other},
       shared,
       Reach::kDerived,
       root,
       refuse(Denial::kDenied)},
      {"another's link, shared, named by root",
       {Kind::kLink, other},
       shared,
       Reach::kUser,
       root,
       refuse(Denial::kDenied)},
      {"another's file, shared, for root",
       {Kind::kFile, other},
       shared,
       Reach::kDerived,
       root,
       refuse(Denial::kDenied)},
      {"another's file through a link, shared",
       {Kind::kFile, other},
       shared,
       Reach::kThroughLink,
       root,
       refuse(Denial::kDenied)},
      {"another's link, shared, for a user",
       {Kind::kLink, other},
       shared,
       Reach::kUser,
       user,
       refuse(Denial::kDenied)},
      {"the user's own link, shared", {Kind::kLink, user}, shared, Reach::kUser, user, follow},
      {"the user's own file, shared", {Kind::kFile, user}, shared, Reach::kDerived, user, replace},
      {"the folder owner's link, shared", {Kind::kLink, root}, shared, Reach::kUser, user, follow},
      {"the folder owner's file, shared",
       {Kind::kFile, root},
       shared,
       Reach::kDerived,
       user,
       replace},
      {"another's FIFO, shared, named", {Kind::kFifo, other}, shared, Reach::kUser, root, straight},
      {"another's folder, shared",
       {Kind::kFolder, other},
       shared,
       Reach::kUser,
       root,
       refuse(Denial::kIsFolder)},
      {"a new name, shared", {Kind::kNone}, shared, Reach::kDerived, root, create},
      {"another's link in a folder not shared",
       {Kind::kLink, other},
       Folder{other, false},
       Reach::kUser,
       root,
       follow},
  };
  for (const auto& c : cases) {
    // For example, a link of user 1001 in the shared folder of owner 0 is refused to writer 0 with
    // kDenied, while the same link in 1001's own unshared folder is followed.
    const Decision d = DecideWrite(c.entry, c.folder, c.reach, c.who);
    EXPECT_EQ(d.step, c.decision.step) << c.what;
    EXPECT_EQ(d.denial, c.decision.denial) << c.what;
  }
  // A derived name and a user's name start with the reach of the same kind; neither starts as
  // kThroughLink.
  EXPECT_EQ(ReachOf(Naming::kDerived), Reach::kDerived);
  EXPECT_EQ(ReachOf(Naming::kUser), Reach::kUser);
}

// The step alone does not settle the answer: a refusal is asked about when the reason is kDenied,
// kIsFolder, kNotFound or kLoop, but not for kNotAFile. Creating and writing straight replace
// nothing, so they go ahead without a question.
TEST(WritingRules, TheQuestionIsAskedForWhatWouldBeReplacedOrStandsInTheWay) {
  using Step = Decision::Step;
  const struct {
    Decision decision;
    bool asked;
  } cases[] = {
      {{Step::kCreate, Denial::kNone}, false},    {{Step::kReplace, Denial::kNone}, true},
      {{Step::kStraight, Denial::kNone}, false},  {{Step::kRefuse, Denial::kDenied}, true},
      {{Step::kRefuse, Denial::kIsFolder}, true}, {{Step::kRefuse, Denial::kNotFound}, true},
      {{Step::kRefuse, Denial::kLoop}, true},     {{Step::kRefuse, Denial::kNotAFile}, false},
  };
  // These cases have no text of their own, so a failure is told by the numbers of its step and
  // denial.
  for (const auto& c : cases) {
    EXPECT_EQ(AskedAbout(c.decision), c.asked)
        << static_cast<int>(c.decision.step) << " " << static_cast<int>(c.decision.denial);
  }
}

}  // namespace
}  // namespace tobrino
