// A FIFO put in the place of the registry file or of a description, under a
// running exporter: the library never waits on it, so the parts that need
// the file are down at once while the others read on, and every part reads
// normally again once the file is mended, without a restart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/faults/FaultMatrixSystem.h"
#include "tests/halvekmon/HttpClient.h"
#include "tests/halvekmon/ToolProcess.h"
#include "tests/support/TestFileTimes.h"

namespace faultmatrix {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

enum class tSpoiled { kRegistry, kDescription };

class FifoInPlace : public testing::TestWithParam<tSpoiled> {};

TEST_P(FifoInPlace, TheExporterReadsNormallyOnceTheFileIsMended) {
  tFaultSystem system;
  const std::string registry = std::getenv("QXHALVEK_REGISTRY");
  const std::string base = fs::path(registry).parent_path().string();
  const std::string chassisFolder = base + "/PXIe Chassis";
  const std::string file = GetParam() == tSpoiled::kRegistry ? registry : chassisFolder + "/pxie-1092.ini";
  fs::rename(file, file + ".kept");
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);

  qxtest::tBackgroundProcess exporter(qxtest::HalvekmonPath(),
                                      {"PXIChassis1", "PXI5Slot9", "--listen", "127.0.0.1:0", "--timeout", "20"});
  ASSERT_TRUE(exporter.WaitForError("halvekmon: serving http://", std::chrono::seconds(60))) << exporter.Err();
  const uint16_t port = qxtest::PortInUrl(exporter.Err());
  ASSERT_NE(port, 0) << exporter.Err();
  for (int scrape = 0; scrape < 2; ++scrape) {
    const std::string body = qxtest::HttpGet(port, "/metrics").body;
    EXPECT_THAT(body, HasSubstr("halvek_up{resource=\"PXIChassis1\"} 0\n")) << "scrape " << scrape;
    EXPECT_THAT(body, HasSubstr("halvek_up{resource=\"PXI5Slot9\"} 1\n")) << "scrape " << scrape;
  }

  fs::rename(file + ".kept", file);
  qxtest::ShiftLastWriteTime(chassisFolder, 100);  // the description folder changed, whatever the clock says
  const std::string mended = qxtest::HttpGet(port, "/metrics").body;
  EXPECT_THAT(mended, HasSubstr("halvek_up{resource=\"PXIChassis1\"} 1\n"));
  EXPECT_THAT(mended, HasSubstr("halvek_up{resource=\"PXI5Slot9\"} 1\n"));
}

INSTANTIATE_TEST_SUITE_P(Files, FifoInPlace, testing::Values(tSpoiled::kRegistry, tSpoiled::kDescription),
                         [](const testing::TestParamInfo<tSpoiled>& spoiled) {
                           return spoiled.param == tSpoiled::kRegistry ? "Registry" : "Description";
                         });

}  // namespace
}  // namespace faultmatrix
