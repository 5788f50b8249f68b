// The sizes the windows take: scaled to the monitor's resolution from their 96-dpi
// table sizes, and the client size that gives a window its outer size in a frame.

#include <gtest/gtest.h>

#include <optional>

#include "app/core/control_table.h"
#include "app/core/dpi_scaling.h"
#include "app/core/font_dialog_table.h"
#include "app/core/outer_frame.h"

namespace zelt::app {
namespace {

TEST(DpiScalingTest, WindowSizesAt96And144And192Dpi) {
  struct Case {
    const char* window;
    int width;
    int height;
    int dpi;
    int scaledWidth;
    int scaledHeight;
  };
  const Case cases[] = {
      {"main", kMainOuterWidth, kMainOuterHeight, 96, 400, 260},
      {"main", kMainOuterWidth, kMainOuterHeight, 144, 600, 390},
      {"main", kMainOuterWidth, kMainOuterHeight, 192, 800, 520},
      {"progress", kProgressWidth, kProgressHeight, 96, 670, 75},
      {"progress", kProgressWidth, kProgressHeight, 144, 1005, 113},  // 112.5 rounds up
      {"progress", kProgressWidth, kProgressHeight, 192, 1340, 150},
      {"select font", kSelectFontOuterWidth, kSelectFontOuterHeight, 96, 659, 414},
      {"select font", kSelectFontOuterWidth, kSelectFontOuterHeight, 144, 989, 621},  // 988.5
      {"select font", kSelectFontOuterWidth, kSelectFontOuterHeight, 192, 1318, 828},
      {"select font", kSelectFontOuterWidth, kSelectFontOuterHeight, 120, 824, 518},  // 125 %: 823.75, 517.5
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaledToDpi(c.width, c.dpi), c.scaledWidth) << c.window << " at " << c.dpi;
    EXPECT_EQ(ScaledToDpi(c.height, c.dpi), c.scaledHeight) << c.window << " at " << c.dpi;
  }
}

TEST(DpiScalingTest, BoundsScaleEachFieldAndNegativesRoundAlike) {
  const Bounds list = FontDialogControl("StringGrid1").active;
  EXPECT_EQ(ScaledToDpi(list, 96), list);
  const Bounds at144 = ScaledToDpi(Bounds{7, 13, 101, 21}, 144);
  EXPECT_EQ(at144, (Bounds{11, 20, 152, 32}));  // 10.5, 19.5, 151.5, 31.5 each round up
  EXPECT_EQ(ScaledToDpi(-7, 144), -11);         // a window left of the primary monitor
  EXPECT_EQ(ScaledToDpi(kProgressFontHeight, 192), 24);
}

TEST(OuterFrameTest, FrameMarginsAndTheClientSizeForAnOuterSize) {
  struct Case {
    const char* what;
    Bounds outer;
    Bounds client;
    std::optional<FrameMargins> frame;
    bool framed;
    ClientSize client659x414;
  };
  const Case cases[] = {
      {"framed by openbox",
       {310, 193, 659, 414},
       {311, 215, 657, 391},
       FrameMargins{1, 22, 1, 1},
       true,
       {657, 391}},
      {"no frame yet", {310, 193, 659, 414}, {310, 193, 659, 414}, FrameMargins{}, false, {659, 414}},
      // Taken into openbox's frame window while that is still 1 x 1: read as a frame
      // smaller than the client. Counted, it doubled the dialog to 1317 x 827.
      {"reparented, frame not yet sized",
       {310, 193, 1, 1},
       {311, 215, 659, 414},
       std::nullopt,
       false,
       {659, 414}},
      {"frame left of the client only",
       {300, 193, 669, 414},
       {310, 193, 669, 414},
       std::nullopt,
       false,
       {659, 414}},
  };
  for (const Case& c : cases) {
    const std::optional<FrameMargins> frame = FrameBetween(c.outer, c.client);
    EXPECT_EQ(frame, c.frame) << c.what;
    EXPECT_EQ(IsFramed(frame), c.framed) << c.what;
    EXPECT_EQ(ClientSizeForOuter(659, 414, frame), c.client659x414) << c.what;
  }
}

TEST(OuterFrameTest, TheClientNeverGrowsBeyondTheOuterSize) {
  EXPECT_EQ(ClientSizeForOuter(659, 414, FrameMargins{-658, -413, 0, 0}), (ClientSize{659, 414}));
  EXPECT_EQ(ClientSizeForOuter(100, 50, FrameMargins{60, 30, 60, 30}), (ClientSize{1, 1}));
}

}  // namespace
}  // namespace zelt::app
