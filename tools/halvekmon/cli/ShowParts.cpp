#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <thread>

#include "qxhalvek.h"
#include "tools/halvekmon/reading/Assessment.h"
#include "tools/halvekmon/output/AtomicFile.h"
#include "tools/halvekmon/reading/AttributeReads.h"
#include "tools/halvekmon/cli/Commands.h"
#include "tools/halvekmon/cli/LookHeading.h"
#include "tools/halvekmon/output/Output.h"
#include "tools/halvekmon/output/StandardStreams.h"
#include "tools/halvekmon/reading/PartKind.h"
#include "tools/halvekmon/reading/LiveSystem.h"
#include "tools/halvekmon/reading/PartHealth.h"
#include "tools/halvekmon/output/StatusText.h"
#include "tools/halvekmon/output/TextSafety.h"
#include "tools/halvekmon/os/HostPlatform.h"

namespace halvekmon {
namespace {

std::atomic<bool> gInterrupted{false};

std::string Render(const tSnapshot& snapshot, const tOptions& options, int exitStatus) {
  switch (options.format) {
    case eFormat::kJson:
      // --watch writes JSON Lines: one compact document per refresh.
      return RenderJson(snapshot, exitStatus, options.watchSeconds > 0);
    case eFormat::kPrometheus:
      return RenderPrometheus(snapshot);
    case eFormat::kTable:
      break;
  }
  return RenderTable(snapshot, options.perCpu);
}

// Messages for scripts after the one look: every part named on the command
// line that could not be read, and an incomplete list of configured parts.
// --watch says changes instead, as they come (see StateLog.h).
void ReportProblems(const tSnapshot& snapshot) {
  for (const tPart& part : snapshot.parts) {
    if (part.named && StateOf(part) != ePartState::kUp) {
      std::cerr << "halvekmon: " << SafeText(part.resource) << ": " << DownText(part) << "\n";
    }
  }
  if (snapshot.listing.attempted && snapshot.listing.code != 0) {
    std::cerr << "halvekmon: configured parts not all listed: " << snapshot.listing.reason << ": "
              << DescribeStatus(snapshot.listing.code, ConfigurationLibrarySource()) << "\n";
  }
}

std::string WatchHeader(double seconds) {
  char clock[32] = "";
  const std::time_t now = std::time(nullptr);
  if (const std::tm* local = std::localtime(&now)) std::strftime(clock, sizeof clock, "%Y-%m-%d %H:%M:%S", local);
  char header[128];
  std::snprintf(header, sizeof header, "halvekmon: every %g s, %s (Ctrl-C to stop)\n\n", seconds, clock);
  return header;
}

void SleepUnlessInterrupted(std::chrono::steady_clock::time_point until) {
  while (!gInterrupted && std::chrono::steady_clock::now() < until) {
    EndIfOutputReaderGone();
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        std::chrono::milliseconds(100), until - std::chrono::steady_clock::now()));
  }
}

}  // namespace

int ShowParts(const tOptions& options) {
  const bool watching = options.watchSeconds > 0;
  tLiveSystem system(options, watching ? &std::cerr : nullptr);
  const auto timeout = std::chrono::milliseconds(static_cast<int64_t>(options.timeoutSeconds * 1000));
  const bool toFile = !options.outputFile.empty();
  // JSON Lines and a file are never redrawn in place.
  const bool redraw = watching && !toFile && options.format != eFormat::kJson && TerminalRedrawsInPlace();
  if (watching) CatchInterrupts(gInterrupted);

  int exitStatus = kExitNothingRead;
  bool shownOnce = false;
  do {
    const auto started = std::chrono::steady_clock::now();
    const tSnapshot snapshot = system.Pass(timeout, gInterrupted);
    // A refresh cut short by the interrupt is not shown once a whole one has
    // been: the last whole look stands, with its exit status.
    if (gInterrupted && shownOnce) break;
    exitStatus = ExitStatus(snapshot);
    const std::string text = ForTheLocale(Render(snapshot, options, exitStatus), options.format == eFormat::kJson);
    if (toFile) {
      // The file is written whatever the readings say: a collector reading
      // it needs the alarm most of all.
      std::string reason;
      if (!WriteFileAtomically(options.outputFile, text, reason)) {
        std::cerr << "halvekmon: cannot write " << options.outputFile << ": " << reason << "\n";
        exitStatus = std::max(exitStatus, kExitNothingRead);
      }
      if (!watching) ReportProblems(snapshot);
    } else if (redraw) {
      std::cout << "\033[H\033[2J" << WatchHeader(options.watchSeconds) << text << std::flush;
    } else {
      // Each look to a file or a pipe starts with its time.
      if (watching) std::cout << LookHeading(options.format, snapshot.takenAt, !shownOnce);
      std::cout << text << std::flush;
      if (!watching) ReportProblems(snapshot);
    }
    shownOnce = true;
    if (watching) {
      SleepUnlessInterrupted(started + std::chrono::milliseconds(static_cast<int64_t>(options.watchSeconds * 1000)));
    }
  } while (watching && !gInterrupted);

  // A part still inside the library cannot be waited for: the process ends
  // without unwinding, its output already written.
  if (!system.AllIdle()) {
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(exitStatus);
  }
  return exitStatus;
}

}  // namespace halvekmon
