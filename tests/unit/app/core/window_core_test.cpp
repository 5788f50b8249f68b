// The window core's rules, without any toolkit: the keywords, the control table's
// consistency, the jobs of the buttons, the caption changes and the font preview.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "app/core/button_jobs.h"
#include "app/core/control_table.h"
#include "app/core/font_dialog_table.h"
#include "app/core/keywords.h"

namespace zelt::app {
namespace {

// One typed sequence and the state it must leave behind. The text goes through a fresh buffer one
// character at a time, so both expected values describe the end of the sequence, not a single key
// press.
struct KeywordCase {
  const char* typed;
  const char* lastKeyword;  // the last keyword recognised, "" for none
  const char* bufferAfter;
};

class KeywordBufferTest : public testing::TestWithParam<KeywordCase> {};

// Keeps only the latest effect's keyword: "kavrinmesk" completes kavrin first, which empties the
// buffer, so mesk then fills it alone and is the one compared. With "xmesk" the x stays in front,
// the buffer never equals a keyword, and the text remains. Each recognised keyword must also ask
// for the same client height.
TEST_P(KeywordBufferTest, RecognisesOnlyWhatFillsTheBuffer) {
  const KeywordCase& c = GetParam();
  KeywordBuffer buffer;
  std::string last;
  for (const char* p = c.typed; *p != '\0'; ++p) {
    if (const auto effect = buffer.Type(*p)) {
      last = std::string(effect->keyword);
      EXPECT_EQ(effect->clientHeight, 240);
    }
  }
  EXPECT_EQ(last, c.lastKeyword);
  EXPECT_EQ(buffer.Text(), c.bufferAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, KeywordBufferTest,
    testing::Values(KeywordCase{"mesk", "mesk", ""}, KeywordCase{"kavrinmesk", "mesk", ""},
                    KeywordCase{"tulipwander", "tulipwander", ""}, KeywordCase{"Mesk", "", "Mesk"},
                    KeywordCase{"xmesk", "", "xmesk"},
                    KeywordCase{"abcdefghijklmnopqrstumesk", "mesk", ""},  // 21 characters empty it
                    KeywordCase{"abcdefghijklmnopqrstmesk", "", "esk"},  // the 21st is dropped with the rest
                    KeywordCase{"m\t\x1b\r\nesk", "mesk", ""},           // dialog keys type nothing
                    KeywordCase{"me sk", "", "me sk"}));                 // a blank is a character

// One buffer takes all three keywords, so each must leave it empty for the next. The effect is
// overwritten at every character; the assertions therefore hold only if the last letter completes
// the keyword. The change lists are compared in order: the button being hidden comes before the
// one being shown.
TEST(KeywordEffects, ShowAndHideTheSharedPlaceInTurn) {
  KeywordBuffer buffer;
  std::optional<KeywordEffect> effect;
  for (char c : std::string("kavrin")) effect = buffer.Type(c);
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->changes, (std::vector<VisibilityChange>{{"Button9", false}, {"Button2", true}}));
  for (char c : std::string("mesk")) effect = buffer.Type(c);
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->changes, (std::vector<VisibilityChange>{{"Button2", false}, {"Button9", true}}));
  for (char c : std::string("tulipwander")) effect = buffer.Type(c);
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->changes, (std::vector<VisibilityChange>{{"Button8", true}}));
}

// A lookup of an unknown name throws, so the tab order loop also proves that each of its names
// exists in the table. Adding or removing a control means changing the count here as well.
TEST(ControlTable, NamesAreUniqueAndTheTabOrderNamesFocusableControls) {
  std::set<std::string> names;
  for (const ControlSpec& control : MainWindowControls()) {
    EXPECT_TRUE(names.insert(control.name).second) << control.name;
  }
  EXPECT_EQ(names.size(), 32u);
  for (const std::string& name : MainWindowTabOrder()) {
    const ControlKind kind = MainWindowControl(name).kind;
    EXPECT_TRUE(kind == ControlKind::PushButton || kind == ControlKind::ComboBox || kind == ControlKind::Memo)
        << name;
  }
  EXPECT_EQ(MainWindowTabOrder().front(), "Button1");
  EXPECT_THROW(MainWindowControl("Button15"), std::out_of_range);
}

// Collects the controls visible at start while checking that each ends at or above 176. The status
// bar is exempt from the limit but still belongs in the expected set.
TEST(ControlTable, VisibleControlsAtStartStayClearOfTheStatusBar) {
  std::set<std::string> visible;
  for (const ControlSpec& control : MainWindowControls()) {
    if (!control.visibleAtStart) continue;
    visible.insert(control.name);
    if (control.kind == ControlKind::StatusBar) continue;
    EXPECT_LE(control.bounds.top + control.bounds.height, 176) << control.name;
  }
  EXPECT_EQ(visible, (std::set<std::string>{"Label1", "ComboBox1", "Label2", "cbDownloadTTFont", "Label8",
                                            "Button1", "Button3", "Button14", "StatusBar1"}));
  // The buttons the keywords show lie there too.
  for (const char* revealed : {"Button2", "Button8", "Button9"}) {
    const Bounds b = MainWindowControl(revealed).bounds;
    EXPECT_LE(b.top + b.height, 176) << revealed;
  }
}

// The place of an entry counts as well as its text, because SelectedPortCode works from the list
// index alone.
TEST(ControlTable, ListsHoldTheirEntriesWithTheSelectedOneAsCaption) {
  const ControlSpec& ports = MainWindowControl("ComboBox1");
  ASSERT_EQ(ports.entries.size(), 10u);
  EXPECT_EQ(ports.entries[2], "COM1 115200");
  EXPECT_EQ(ports.caption, "USB");
  const ControlSpec& size = MainWindowControl("Combo_size");
  EXPECT_EQ(size.caption, "512");
  EXPECT_EQ(MainWindowControl("cbDownloadTable").entries.back(), "TZ");
}

// Walks the control table rather than a fixed list, so a push button added there without a job
// fails here. The port flag must be the exact opposite of being one of the two portless jobs; a
// wrong flag would let a port job run beside another.
TEST(ButtonJobs, EveryButtonHasAJobAndOnlyPortJobsTakeTheLock) {
  for (const ControlSpec& control : MainWindowControls()) {
    if (control.kind != ControlKind::PushButton) continue;
    const auto job = JobOfButton(control.name);
    ASSERT_TRUE(job) << control.name;
    const bool portless = job->job == WindowJob::CrcTest || job->job == WindowJob::Nothing;
    EXPECT_EQ(job->usesPort, !portless) << control.name;
  }
  EXPECT_FALSE(JobOfButton("Label1"));
  EXPECT_EQ(JobOfButton("Button14")->job, WindowJob::InitializePrinter);
}

// The read button's caption is its state: ReadButtonStops decides from the text whether a press
// stops, and ReadButtonCaptionAfter takes that answer to give the next caption. Changing one
// caption alone would break the toggle.
TEST(ButtonCaptions, ContinueCountsAndReadToggles) {
  EXPECT_EQ(ContinueCaption(1), "Continue 2");
  EXPECT_TRUE(ReadButtonStops(kStopReadCaption));
  EXPECT_FALSE(ReadButtonStops(MainWindowControl("Button13").caption));
  EXPECT_EQ(ReadButtonCaptionAfter(false), "Stop Read");
  EXPECT_EQ(ReadButtonCaptionAfter(true), "continue read");
}

// The caption is the text before the bracket, and the face is that text less its last character,
// whatever that is. "X (TrueType)" gives "X " and "X", while "Symbol(TrueType)" has no blank to
// lose and gives "Symbo". Without a bracket both stay empty.
TEST(FontPreview, CaptionKeepsTheBlankAndTheFaceDropsIt) {
  struct Case {
    const char* entry;
    FontPreview preview;
  };
  const Case cases[] = {
      {"DejaVu Sans (TrueType)", {"DejaVu Sans ", "DejaVu Sans"}},
      {"Symbol(TrueType)", {"Symbol", "Symbo"}},
      {"X (TrueType)", {"X ", "X"}},
      {" (TrueType)", {" ", ""}},  // p = 2: a blank caption, the face unchanged
      {"(TrueType)", {"", ""}},
      {"TrueType Without Brackets", {"", ""}},
      {"", {"", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(PreviewOf(c.entry), c.preview) << c.entry;
}

// The grid is designed at 632 x 288 but active at 633 x 300, so the two sets of bounds must not be
// mixed up. The widened columns add up to 280 + 150 + 150 = 580, within the active width. SizeText
// prints a negative size as it is.
TEST(FontDialogTable, ActiveBoundsReplaceTheDesignAndColumnsWiden) {
  EXPECT_EQ(FontDialogControl("StringGrid1").designed, (Bounds{9, 9, 632, 288}));
  EXPECT_EQ(FontDialogControl("StringGrid1").active, (Bounds{9, 9, 633, 300}));
  EXPECT_EQ(FontDialogControl("Button1").active.left, 472);
  EXPECT_EQ(FontDialogControl("Label1").parent, "GroupBox1");
  std::vector<int> widths;
  for (const GridColumn& column : FontGridColumns()) widths.push_back(column.widthAfterFill);
  EXPECT_EQ(widths, (std::vector<int>{280, 150, 150}));
  EXPECT_EQ(SizeText(-1), "-1 Bytes");
  EXPECT_EQ(SizeText(757076), "757076 Bytes");
}

}  // namespace
}  // namespace zelt::app
