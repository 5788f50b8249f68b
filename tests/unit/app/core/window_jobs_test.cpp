// What a button press does, written once for both windows: the port list's PortCode,
// the one-job lock around the port jobs, and the controls each job reads and changes.

#include "app/core/window_jobs.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/core/job_buttons.h"
#include "support/fake_os_port.h"
#include "support/recording_transfer_host.h"
#include "util/interruption.h"

namespace zelt::app {
namespace {

using Change = std::pair<std::string, std::string>;

// The main window's controls as plain values, with every change recorded in order.
class FakeJobWindow final : public JobWindow {
 public:
  // A control no test has set reads as empty text. The maps use std::less<> so that a string_view
  // can be looked up without building a string first.
  std::string ControlText(std::string_view control) const override {
    const auto found = texts.find(control);
    return found == texts.end() ? std::string() : found->second;
  }
  // A list nobody set reads as index 0, which for the port list means port code 300; tests that
  // leave ComboBox1 alone run with that port.
  int SelectedIndex(std::string_view combo) const override {
    const auto found = selected.find(combo);
    return found == selected.end() ? 0 : found->second;
  }
  std::vector<std::string> MemoLines(std::string_view memo) const override {
    return memo == "Memo1" ? memoLines : std::vector<std::string>{};
  }
  // Stores the caption besides recording it, so a later ControlText sees it. A second press of the
  // read button relies on this to find the caption the first one left.
  void SetCaption(std::string_view control, std::string_view caption) override {
    changes.emplace_back(std::string(control), std::string(caption));
    texts[std::string(control)] = std::string(caption);
  }
  // Goes into the same list as the captions, so a test can check the order of locking, unlocking
  // and renaming together. The state itself is not kept.
  void SetEnabled(std::string_view control, bool enabled) override {
    changes.emplace_back(std::string(control), enabled ? "enabled" : "disabled");
  }
  // Kept apart from the recorded changes, so that tests can tell a button that only looks locked
  // from one that was really disabled.
  void SetLooksLocked(std::string_view control, bool locked) override {
    if (locked) {
      lookedLocked.insert(std::string(control));
    } else {
      lookedLocked.erase(std::string(control));
    }
  }
  // Returns the prepared choice at once; an empty one stands for a dialog left without choosing.
  std::optional<FontChoice> ChooseFont() override {
    ++fontDialogsShown;
    return choice;
  }
  // Only counts: the prepared choice stays, so a further ChooseFont would return it again.
  void ClearFontChoice() override { ++choicesCleared; }

  std::map<std::string, std::string, std::less<>> texts;
  std::map<std::string, int, std::less<>> selected;
  std::vector<std::string> memoLines;
  std::optional<FontChoice> choice;
  std::vector<Change> changes;
  std::set<std::string> lookedLocked;
  int fontDialogsShown = 0;
  int choicesCleared = 0;
};

class RecordingBoxes final : public MessageBoxes {
 public:
  void Plain(const std::string&, const std::string& text) override { plain.push_back(text); }
  // Joins caption and text with a bar so that one comparison covers both.
  void Error(const std::string& caption, const std::string& text) override {
    errors.push_back(caption + "|" + text);
  }
  bool AskYesNo(const std::string&, const std::string& text) override {
    questions.push_back(text);
    return answer;
  }
  // The answer to every question until a test changes it; the default declines.
  bool answer = false;
  std::vector<std::string> questions;
  std::vector<std::string> plain;
  std::vector<std::string> errors;
};

// Joins all bytes the device received into one string, so the tests compare content and not how it
// was split into writes.
std::string Written(const test::FakeDevice& device) {
  const std::vector<std::uint8_t> bytes = device.AllBytes();
  return {bytes.begin(), bytes.end()};
}

// Runs jobs directly, without PressButton and its lock or error boxes, so an exception from a job
// reaches the test itself.
class WindowJobsTest : public testing::Test {
 protected:
  void Run(WindowJob job, const std::string& radioPassword = "") {
    RunWindowJob(job, window, host, radioPassword);
  }

  // Must stay declared before the host, which is built from its context.
  test::FakeLink link;
  test::RecordingTransferHost host{link.context, 1};
  FakeJobWindow window;
};

// Index 0 gives 300 and the entries after it give the index less one, so 9 gives 8. An index
// outside the ten entries, such as -1 for no selection or 10, comes back unchanged.
TEST(SelectedPortCodeTest, MapsThePortListIndexToItsPortCode) {
  const std::vector<std::pair<int, PortCode>> cases = {{0, 300}, {1, 0},   {2, 1},  {4, 3},
                                                       {9, 8},   {-1, -1}, {10, 10}};
  for (const auto& [index, code] : cases) {
    FakeJobWindow window;
    window.selected["ComboBox1"] = index;
    window.selected["cbDownloadTTFont"] = 7;  // another list never counts
    EXPECT_EQ(SelectedPortCode(window), code) << "index " << index;
  }
}

// The first press finds "continue read", so it starts reading and leaves "Stop Read"; the second
// finds that caption and stops. The button is enabled again before its caption changes. Only the
// first three bytes of the start are compared, whereas the stop must write exactly one carriage
// return.
TEST_F(WindowJobsTest, ReadButtonIsLockedWhileItsSequenceRunsAndThenToggles) {
  window.texts["Button13"] = "continue read";
  Run(WindowJob::ReadSequence);
  EXPECT_EQ(Written(link.device).substr(0, 3), "\x10\x04\r");
  EXPECT_EQ(
      window.changes,
      (std::vector<Change>{{"Button13", "disabled"}, {"Button13", "enabled"}, {"Button13", "Stop Read"}}));

  // Clears both records so that the checks below see the second press alone.
  link.device.writes.clear();
  window.changes.clear();
  Run(WindowJob::ReadSequence);
  EXPECT_EQ(Written(link.device), "\r");
  EXPECT_EQ(window.changes.back(), (Change{"Button13", "continue read"}));
}

// An empty change list also means that the button was never disabled: locking comes only once the
// port is open, so a failed open has nothing to undo.
TEST_F(WindowJobsTest, ReadButtonKeepsItsCaptionWhenThePortDoesNotOpen) {
  window.texts["Button13"] = "continue read";
  link.device.opens = false;
  Run(WindowJob::ReadSequence);
  EXPECT_TRUE(window.changes.empty());
  EXPECT_EQ(window.texts["Button13"], "continue read");
}

// The changes are cleared before each preset, so a job that locked a neighbour's button, or left
// its own disabled, would show up under the right name.
TEST_F(WindowJobsTest, EachRadioPresetLocksItsOwnButton) {
  const std::vector<std::pair<WindowJob, std::string>> presets = {{WindowJob::RadioChannel00, "Button10"},
                                                                  {WindowJob::RadioChannel25, "Button11"},
                                                                  {WindowJob::RadioChannel49, "Button12"}};
  for (const auto& [job, button] : presets) {
    window.changes.clear();
    Run(job, "1234");
    EXPECT_EQ(window.changes, (std::vector<Change>{{button, "disabled"}, {button, "enabled"}})) << button;
  }
}

// The recorded filters tell whether the job got as far as the file choice. The record is not
// cleared between runs, so the count of 1 belongs to the 512 run. Text that is no number is not
// refused quietly but throws, and Run lets that through.
TEST_F(WindowJobsTest, FirmwareTakesItsChunkSizeFromThePackageSizeList) {
  window.texts["Combo_size"] = "4096";  // beyond the limit: refused before the file choice
  Run(WindowJob::Firmware);
  EXPECT_TRUE(host.filters.empty());
  window.texts["Combo_size"] = "512";
  Run(WindowJob::Firmware);
  EXPECT_EQ(host.filters.size(), 1u);
  window.texts["Combo_size"] = "many";
  EXPECT_THROW(Run(WindowJob::Firmware), std::invalid_argument);
}

// The counters add up over both runs. The second one shows the dialog again and clears the choice
// once, although the port is never opened.
TEST_F(WindowJobsTest, FontDownloadUsesTheChoiceUpAndNeedsOne) {
  Run(WindowJob::TrueTypeFont);  // no choice: nothing opens, nothing to use up
  EXPECT_EQ(window.fontDialogsShown, 1);
  EXPECT_EQ(window.choicesCleared, 0);
  EXPECT_TRUE(link.device.opened.empty());

  window.choice = FontChoice{"Arial (TrueType)", "/nonexistent/arial.ttf"};
  window.selected["cbDownloadTTFont"] = 26;  // past TZ: refused, the choice is used up all the same
  Run(WindowJob::TrueTypeFont);
  EXPECT_EQ(window.fontDialogsShown, 2);
  EXPECT_EQ(window.choicesCleared, 1);
  EXPECT_TRUE(link.device.opened.empty());
}

// An empty memo line is not skipped: it goes out as a bare CR LF, which gives the two line ends in
// a row.
TEST_F(WindowJobsTest, SendSendsTheMemoLinesEachWithCrLf) {
  window.memoLines = {"AB", "", "C"};
  Run(WindowJob::SendLines);
  EXPECT_EQ(Written(link.device), "AB\r\n\r\nC\r\n");
}

TEST_F(WindowJobsTest, CrcTestShowsTheChecksumAndOpensNoPort) {
  Run(WindowJob::CrcTest);
  EXPECT_EQ(host.plain.events, (std::vector<std::string>{"message: 1275"}));
  EXPECT_TRUE(link.device.opened.empty());
}

// The result tells whether the control has a job at all, not whether that job does anything:
// Button7 maps to Nothing and still counts as pressed and run.
TEST(PressButtonTest, RunsTheJobOfAButtonAndNothingForOtherControls) {
  RecordingBoxes boxes;
  JobLock jobs;
  std::vector<WindowJob> ran;
  const auto run = [&ran](WindowJob job) { ran.push_back(job); };
  EXPECT_TRUE(PressButton("SendButton", jobs, boxes, run));
  EXPECT_TRUE(PressButton("Button7", jobs, boxes, run));
  EXPECT_FALSE(PressButton("Label1", jobs, boxes, run));
  EXPECT_FALSE(PressButton("ComboBox1", jobs, boxes, run));
  EXPECT_EQ(ran, (std::vector<WindowJob>{WindowJob::SendLines, WindowJob::Nothing}));
}

// A job pumps messages, so a second click arrives while it runs: another port job is
// ignored, the CRC test (no port) still runs.
TEST(PressButtonTest, IgnoresAPortJobWhileOneRuns) {
  RecordingBoxes boxes;
  JobLock jobs;
  std::vector<WindowJob> ran;
  // A std::function because the lambda has to pass itself to the nested presses. Those happen only
  // for Firmware, so the CRC test started inside does not nest further.
  std::function<void(WindowJob)> run = [&](WindowJob job) {
    ran.push_back(job);
    if (job == WindowJob::Firmware) {
      PressButton("Button14", jobs, boxes, run);
      PressButton("Button6", jobs, boxes, run);
    }
  };
  PressButton("Button1", jobs, boxes, run);
  EXPECT_EQ(ran, (std::vector<WindowJob>{WindowJob::Firmware, WindowJob::CrcTest}));
  EXPECT_FALSE(jobs.Held());
  PressButton("Button14", jobs, boxes, run);
  EXPECT_EQ(ran.back(), WindowJob::InitializePrinter);
}

// The CRC test takes no lock, yet its failure must reach the error box in the same way. No
// exception may leave PressButton, or the second press would never be reached.
TEST(PressButtonTest, AFailingJobIsShownAndReleasesTheLock) {
  RecordingBoxes boxes;
  JobLock jobs;
  PressButton("Button4", jobs, boxes, [](WindowJob) { throw std::runtime_error("no settings"); });
  PressButton("Button6", jobs, boxes, [](WindowJob) { throw std::runtime_error("no checksum"); });
  EXPECT_EQ(boxes.errors,
            (std::vector<std::string>{"ZELT Download Tool |no settings", "ZELT Download Tool |no checksum"}));
  EXPECT_FALSE(jobs.Held());
}

// Taken from the job table, so a port button added there is expected to look locked without a
// change to the tests.
std::set<std::string> PortJobButtons() {
  std::set<std::string> buttons;
  for (const ButtonJob& button : ButtonJobs()) {
    if (button.usesPort) buttons.insert(std::string(button.button));
  }
  return buttons;
}

// The buttons keep working on the window, the boxes and the counter, so they are declared last:
// built after them and destroyed before them.
class JobButtonsTest : public testing::Test {
 protected:
  FakeJobWindow window;
  RecordingBoxes boxes;
  int closes = 0;
  JobButtons buttons{window, boxes, [this] { ++closes; }};
};

// The locked look is copied from inside the running job, since it is gone again when Press
// returns. The set must match the port buttons exactly, neither missing one nor including the CRC
// test.
TEST_F(JobButtonsTest, PortJobButtonsLookLockedExactlyWhileAPortJobRuns) {
  std::set<std::string> duringFirmware;
  std::set<std::string> duringCrcTest;
  std::function<void(WindowJob)> run = [&](WindowJob job) {
    if (job == WindowJob::Firmware) {
      duringFirmware = window.lookedLocked;
      buttons.Press("Button14", run);  // ignored: the buttons only look locked, the lock is real
    }
    if (job == WindowJob::CrcTest) duringCrcTest = window.lookedLocked;
  };
  buttons.Press("Button1", run);
  EXPECT_EQ(duringFirmware, PortJobButtons());
  EXPECT_TRUE(duringFirmware.count("Button1") && duringFirmware.count("SendButton"));
  EXPECT_FALSE(duringFirmware.count("Button6"));  // the checksum opens no port
  EXPECT_TRUE(window.lookedLocked.empty());
  EXPECT_TRUE(window.changes.empty());  // the look leaves the buttons' own enabled state alone

  buttons.Press("Button6", run);
  EXPECT_TRUE(duringCrcTest.empty());

  buttons.Press("Button2", [](WindowJob) { throw std::runtime_error("no file"); });
  EXPECT_TRUE(window.lookedLocked.empty());  // unlocked after a failure too
}

TEST_F(JobButtonsTest, ClosingWithoutAJobClosesAtOnceWithoutAsking) {
  EXPECT_EQ(buttons.RequestClose(), CloseRequest::CloseNow);
  EXPECT_TRUE(boxes.questions.empty());
  EXPECT_EQ(closes, 0);  // the window closes itself; the callback is for a job's end
}

// The job is "pumping messages" when the close arrives; its next turn of the pump
// ends it with Interrupted when it was told to stop, as the window's job host does.
TEST_F(JobButtonsTest, ClosingDuringAJobAsksAndStopsItOrLetsItRun) {
  // With a yes, the request comes in the second turn and the stop is seen in that same turn, so 2
  // passes are made. With a no, nothing is stopped and all 5 run.
  struct Case {
    bool answer;
    CloseRequest request;
    int passes;  // turns of the pump the job made out of 5
    int closes;
  };
  for (const Case& c :
       {Case{true, CloseRequest::CloseAfterJob, 2, 1}, Case{false, CloseRequest::StayOpen, 5, 0}}) {
    boxes.answer = c.answer;
    boxes.questions.clear();
    closes = 0;
    int passes = 0;
    std::optional<CloseRequest> first;
    std::optional<CloseRequest> second;
    buttons.Press("Button9", [&](WindowJob) {
      for (int pass = 0; pass < 5; ++pass) {
        ++passes;
        if (pass == 1) {
          first = buttons.RequestClose();
          second = buttons.RequestClose();  // a second click on the close box while it winds down
        }
        if (buttons.StopRequested()) throw Interrupted();
      }
    });
    EXPECT_EQ(first, c.request) << c.answer;
    EXPECT_EQ(second, c.answer ? CloseRequest::CloseAfterJob : CloseRequest::StayOpen);
    // After a yes the second request is answered without asking again, so there is one question;
    // after a no each request asks, so there are two.
    EXPECT_EQ(boxes.questions, (std::vector<std::string>(c.answer ? 1 : 2, kStopAndCloseText)));
    EXPECT_EQ(passes, c.passes);
    EXPECT_EQ(closes, c.closes);
    EXPECT_TRUE(boxes.errors.empty());  // a stop the operator asked for is no failure
    EXPECT_FALSE(buttons.Lock().Held());
    EXPECT_FALSE(buttons.StopRequested());  // the next job starts afresh
  }
}

// Only Interrupted counts as the stop that was asked for. Any other exception during the wind-down
// is a real failure and gets its box, and the close that was agreed to still happens.
TEST_F(JobButtonsTest, AFailureWhileStoppingIsStillShownBeforeTheWindowCloses) {
  boxes.answer = true;
  buttons.Press("Button4", [&](WindowJob) {
    buttons.RequestClose();
    throw std::runtime_error("Write error");
  });
  EXPECT_EQ(boxes.errors, (std::vector<std::string>{"ZELT Download Tool |Write error"}));
  EXPECT_EQ(closes, 1);
}

// The same exception that is silent after a close request is an error without one, and it must not
// close the window.
TEST_F(JobButtonsTest, AnInterruptionNobodyAskedForIsShown) {
  buttons.Press("Button1", [](WindowJob) { throw Interrupted(); });
  EXPECT_EQ(boxes.errors, (std::vector<std::string>{"ZELT Download Tool |Interrupted"}));
  EXPECT_EQ(closes, 0);
}

}  // namespace
}  // namespace zelt::app
