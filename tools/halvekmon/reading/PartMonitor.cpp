/*
 * Runs passes by number: Refresh raises the shared cycle count and wakes the workers, and each
 * worker reads its part and files the result under the cycle it started on. Refresh then collects
 * the results that carry its own number and reports the other parts as silent. One mutex guards
 * the count, the stop flag and the workers' results, and it is released while a part is opened or
 * read.
 */
#include "tools/halvekmon/reading/PartMonitor.h"

#include <algorithm>
#include <thread>

#include "qxhalvek.h"
#include "tools/halvekmon/reading/PartHealth.h"
#include "tools/halvekmon/reading/PartSession.h"

namespace halvekmon {

struct tPartMonitor::tWorker {
  tPartRequest request;
  std::thread thread;
  // Guarded by the monitor's mutex.
  uint64_t doneCycle = 0;
  bool busy = false;
  tPart result;
};

namespace {

tPart EmptyPart(const tPartRequest& request) {
  tPart part;
  part.resource = request.resource;
  part.openOptions = request.openOptions;
  part.named = request.named;
  return part;
}

}  // namespace

tPartMonitor::tPartMonitor(const std::vector<tPartRequest>& requests) {
  for (const tPartRequest& request : requests) Add(request);
}

void tPartMonitor::Add(const tPartRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto worker = std::make_unique<tWorker>();
  worker->request = request;
  // It joins in from the next refresh on.
  worker->doneCycle = cycle_;
  // The pointer stays good when the vector grows, since only the unique_ptrs move and no worker is
  // removed before the monitor ends.
  tWorker* self = worker.get();
  workers_.push_back(std::move(worker));
  self->thread = std::thread([this, self] { Work(*self); });
}

tPartMonitor::~tPartMonitor() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  workToDo_.notify_all();
  // Joined without the mutex, which a worker needs to file its result and see the stop flag. A
  // read still under way is waited for, however long it takes.
  for (auto& worker : workers_) {
    if (worker->thread.joinable()) worker->thread.join();
  }
}

void tPartMonitor::Work(tWorker& worker) {
  // The session lives on this thread: it is opened, read and closed here.
  tPartSession session(worker.request.resource, worker.request.openOptions);
  std::unique_lock<std::mutex> lock(mutex_);
  uint64_t seen = worker.doneCycle;
  for (;;) {
    workToDo_.wait(lock, [&] { return stopping_ || cycle_ > seen; });
    if (stopping_) break;
    // A slow worker skips cycles: if it finishes 4 when the count is at 6, it goes straight to 6.
    seen = cycle_;
    worker.busy = true;
    lock.unlock();

    tPart part = EmptyPart(worker.request);
    // A part that failed to open, or was closed as lost, is tried again at each cycle its worker
    // takes up.
    if (!session.IsOpen()) part.openCode = session.Open();
    part.opened = session.IsOpen();
    if (part.opened) {
      session.Read(part, &busTurn_);
      if (const std::optional<tLoss> loss = LossOf(part)) {
        session.Close();
        MarkLost(part, *loss);
      }
    }

    lock.lock();
    worker.result = std::move(part);
    // Not cycle_, which may have moved on during the read: a late result must not pass for the
    // newer cycle's.
    worker.doneCycle = seen;
    worker.busy = false;
    workDone_.notify_all();
  }
  lock.unlock();
}

std::vector<tPart> tPartMonitor::Refresh(std::chrono::milliseconds timeout, const std::atomic<bool>& interrupted) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t cycle = ++cycle_;
  workToDo_.notify_all();
  const auto allDone = [&] {
    return std::all_of(workers_.begin(), workers_.end(), [&](const auto& worker) { return worker->doneCycle == cycle; });
  };
  // Waits in short steps so that an interrupt ends the wait soon.
  while (!allDone() && !interrupted && std::chrono::steady_clock::now() < deadline) {
    // With 40 ms left this waits at most 40 ms, not 100.
    workDone_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(100)));
  }
  std::vector<tPart> parts;
  for (const auto& worker : workers_) {
    if (worker->doneCycle == cycle) {
      parts.push_back(worker->result);
      continue;
    }
    // Built from the request alone, so an older result is not shown as this pass's.
    tPart silent = EmptyPart(worker->request);
    silent.answered = false;
    silent.openCode = QXHALVEK_ERROR_TIMEOUT;
    parts.push_back(std::move(silent));
  }
  return parts;
}

bool tPartMonitor::AllIdle() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::none_of(workers_.begin(), workers_.end(), [](const auto& worker) { return worker->busy; });
}

}  // namespace halvekmon
