// The exporter's open connections. At most a fixed number are open; when a
// new one comes at the limit, the connection that has been idle longest is
// closed to make room for it, so that no pile of idle or slow connections
// shuts a scrape out. A connection is idle while it waits for a request or
// is closing; one that is being answered is never closed for another.
// Used on the exporter's network thread only.
#pragma once

#include <cstddef>
#include <list>

namespace halvekmon {

class tConnectionRoster {
 public:
  class tMember {
   public:
    virtual ~tMember() = default;
    // Closes the connection at once, to make room for a newer one.
    virtual void CloseNow() = 0;

   private:
    friend class tConnectionRoster;
    bool counted_ = false;
    std::list<tMember*>* list_ = nullptr;
    std::list<tMember*>::iterator place_;
  };

  explicit tConnectionRoster(size_t most) : most_(most) {}
  tConnectionRoster(const tConnectionRoster&) = delete;
  tConnectionRoster& operator=(const tConnectionRoster&) = delete;

  // True when one more connection may join, after closing the longest idle
  // one if the limit is reached; false when every connection is being
  // answered.
  bool MakeRoom();
  // Closes the connection idle longest, closing ones first; false when none
  // is idle.
  bool CloseLongestIdle();

  // A new connection counts, busy until it says it waits.
  void Join(tMember& member);
  // Idempotent: a connection closed to make room has left already.
  void Leave(tMember& member);
  // Waits for a request: idle from now on, after those idle longer.
  void Waiting(tMember& member);
  // Is being answered.
  void Busy(tMember& member);
  // Is closing: the first to go when room is needed.
  void Closing(tMember& member);

  size_t Count() const { return idle_.size() + busy_.size(); }

 private:
  void MoveTo(tMember& member, std::list<tMember*>& list, std::list<tMember*>::iterator where);

  size_t most_;
  std::list<tMember*> idle_;  // the longest idle first
  std::list<tMember*> busy_;
};

}  // namespace halvekmon
