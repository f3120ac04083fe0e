/*
 * Keeps each counted member in one of two lists, idle or busy, and closes the front of the idle
 * list when room is needed. A member stores its list and its place there, so leaving or moving
 * needs no search.
 */
#include "tools/halvekmon/exporter/ConnectionRoster.h"

namespace halvekmon {

bool tConnectionRoster::MakeRoom() { return Count() < most_ || CloseLongestIdle(); }

bool tConnectionRoster::CloseLongestIdle() {
  if (idle_.empty()) return false;
  tMember& member = *idle_.front();
  // Off the list first, so that a Leave made during CloseNow returns early.
  Leave(member);
  member.CloseNow();
  return true;
}

void tConnectionRoster::Join(tMember& member) {
  if (member.counted_) return;
  busy_.push_back(&member);
  member.list_ = &busy_;
  member.place_ = std::prev(busy_.end());
  member.counted_ = true;
}

void tConnectionRoster::Leave(tMember& member) {
  if (!member.counted_) return;
  member.list_->erase(member.place_);
  member.list_ = nullptr;
  member.counted_ = false;
}

void tConnectionRoster::Waiting(tMember& member) { MoveTo(member, idle_, idle_.end()); }

void tConnectionRoster::Busy(tMember& member) { MoveTo(member, busy_, busy_.end()); }

void tConnectionRoster::Closing(tMember& member) { MoveTo(member, idle_, idle_.begin()); }

// Moves the member's own list node, so that nothing is allocated.
void tConnectionRoster::MoveTo(tMember& member, std::list<tMember*>& list, std::list<tMember*>::iterator where) {
  if (!member.counted_) return;
  // The iterator stays valid across lists, so place_ holds and only list_ changes.
  list.splice(where, *member.list_, member.place_);
  member.list_ = &list;
}

}  // namespace halvekmon
