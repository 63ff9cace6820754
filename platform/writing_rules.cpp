/*
 * Decides what a write to a name may do, from facts gathered beforehand; nothing here touches the
 * file system. ReachOf turns the origin of a name into a reach, DecideWrite picks a step or a
 * denial, and AskedAbout sorts that decision for the caller.
 */
#include "platform/writing_rules.h"

namespace tobrino {

namespace {

Decision Refuse(Denial why) {
  return Decision{Decision::Step::kRefuse, why};
}

Decision Take(Decision::Step step) {
  return Decision{step, Denial::kNone};
}

}  // namespace

Reach ReachOf(Naming naming) {
  return naming == Naming::kUser ? Reach::kUser : Reach::kDerived;
}

Decision DecideWrite(const Entry& entry, const Folder& folder, Reach reach, std::uint32_t user) {
  using Kind = Entry::Kind;
  using Step = Decision::Step;
  // With user 1000 and a shared folder owned by 0, a file of 1001 is refused even if writable,
  // while one owned by 0 goes on to the switch.
  const bool someoneElses = entry.owner != user && entry.owner != folder.owner;
  if (folder.shared && someoneElses && (entry.kind == Kind::kFile || entry.kind == Kind::kLink)) {
    return Refuse(Denial::kDenied);
  }
  switch (entry.kind) {
    case Kind::kNone:
      // A link to nowhere stays as it is.
      return reach == Reach::kThroughLink ? Refuse(Denial::kNotFound) : Take(Step::kCreate);
    case Kind::kFile:
      return entry.writable ? Take(Step::kReplace) : Refuse(Denial::kDenied);
    case Kind::kFolder:
      return Refuse(Denial::kIsFolder);
    case Kind::kLink:
      // A derived name replaces the link itself; otherwise the link is followed.
      return reach == Reach::kDerived ? Take(Step::kReplace) : Take(Step::kFollow);
    case Kind::kDevice:
    case Kind::kFifo:
    case Kind::kSocket:
      // Never through a link, nor under a name the program made.
      return reach == Reach::kUser ? Take(Step::kStraight) : Refuse(Denial::kNotAFile);
    case Kind::kOther:
      break;
  }
  return Refuse(Denial::kNotAFile);
}

bool AskedAbout(const Decision& decision) {
  switch (decision.step) {
    case Decision::Step::kReplace:
      return true;
    case Decision::Step::kRefuse:
      // A refusal for a folder, a denied entry or a link to nowhere still counts.
      return decision.denial != Denial::kNotAFile && decision.denial != Denial::kNone;
    case Decision::Step::kCreate:
    case Decision::Step::kFollow:
    case Decision::Step::kStraight:
      break;
  }
  return false;
}

}  // namespace tobrino
