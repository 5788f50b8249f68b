/*
 * Plans a command for each printer in turn without opening its device. RunDryRun reads standard
 * input once, and PlanPrinter checks where the entry leads, then runs the real command action on a
 * job host whose port and clock feed a PlanRecorder. What the recorder collected becomes the rows
 * of the table. Device problems and steps that cannot run are then listed and counted, and that
 * count alone decides the exit code.
 */
#include "cli/line/dry_run.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_job_host.h"
#include "cli/exit_codes.h"
#include "cli/job_host_setup.h"
#include "cli/progress_format.h"
#include "line/line_board.h"
#include "line/plan_recorder.h"
#include "net/tcp_device.h"
#include "port/device_check.h"
#include "port/port_code.h"
#include "port/port_listing.h"
#include "transfer/firmware_jobs.h"
#include "util/text_table.h"

namespace zelt::cli {
namespace {

// Where a printer's entry leads now, found without opening anything.
struct DeviceFinding {
  // Text for the table, not a path to open: it may end in a remark such as "(not contacted)", and
  // is "-" where there is no device.
  std::string device;
  std::string problem;    // empty: there and usable as far as can be told
  std::string unknown{};  // what only a real run's open can tell
};

// The first listed entry with exactly the name in `spec` decides. The tests go from no device
// through network address and unusable to missing, and only a device that passes them all gets the
// closer check.
DeviceFinding CheckDevice(const PrinterSpec& spec, const Settings& settings, const CliSystem& system,
                          bool station) {
  const PortListing listing = system.listPorts ? system.listPorts(settings) : ListPorts(settings);
  for (const ListedPortEntry& entry : listing.entries) {
    if (entry.entry != spec.entry) continue;
    if (entry.device.empty()) {
      return {"-", entry.note.empty() ? "no device found for " + spec.entry : entry.note};
    }
    if (IsTcpDevice(entry.device)) {
      const TcpAddressParse address = ParseTcpDevice(entry.device);
      if (!address.address) {
        return {entry.device, entry.device + " is no network printer's address: " + address.problem};
      }
      return {entry.device + " (not contacted)", {}};
    }
    if (!entry.unusable.empty()) return {entry.device, entry.device + " cannot be used: " + entry.unusable};
    if (!entry.exists) {
      // A station waits for its printers to come; one missing now is no fault.
      if (station) return {entry.device + " (not there now)", {}};
      return {entry.device, entry.device + " is not there"};
    }
    // A device has to accept line settings only on a serial port whose code is not the one that
    // keeps the settings as they are.
    const bool takesLineSettings = IsSerialPortCode(entry.code) && entry.code != kPortKeepsLineSettings;
    const DeviceCheck check = CheckDeviceWithoutOpening(entry.device, takesLineSettings);
    return {entry.device, check.problem, check.unknown};
  }
  return {"-", "no port entry " + spec.entry};
}

// `done` is the outcome of the whole job, while each step carries its own.
struct PrinterPlan {
  PrinterSpec spec;
  DeviceFinding device;
  std::vector<PlannedStep> steps;
  bool done = false;
};

// Works on a copy of the options, so one printer's entry and device do not reach the next. The
// recorder, clock, streams and settings are declared before the host because it and its callbacks
// refer to them until the function returns.
PrinterPlan PlanPrinter(const LineRunRequest& request, const PrinterSpec& spec,
                        const std::string& standardInput, const CliSystem& system) {
  const Settings settings = SettingsForPrinter(request.settings, spec);
  GlobalOptions options = request.options;
  options.portEntry = spec.entry;
  options.device = spec.device;

  PrinterPlan plan{spec, CheckDevice(spec, settings, system, request.line.station), {}, false};
  PlanRecorder recorder;
  recorder.StartStep(request.command);  // a recipe names its steps itself
  PlanClock clock(recorder);
  std::istringstream in(standardInput);
  std::ostringstream out;
  std::ostringstream err;
  const Console console{in, out, err, false, false};
  options.quiet = true;
  CliJobHost host = MakeJobHost(
      options, [&] { return std::make_unique<PlanOsPort>(system.makeOsPort(settings), recorder); }, console,
      clock);
  host.SetProgressMode(ProgressMode::None);
  host.SetMessageObserver([&recorder](const std::string& text) { recorder.AddMessage(text); });
  host.SetStepObserver([&](int step, int, const std::string&, const std::string& title) {
    // Step 0 ends the recipe; the same title again is a retry of the step.
    if (step == 0 || (!recorder.Steps().empty() && recorder.Steps().back().title == title)) return;
    // A new title means that the recipe got past the step before, which is therefore closed as
    // done. The status line and CRC are saved with that step first and then cleared, or the next
    // step would show them as its own.
    if (!recorder.Steps().empty()) recorder.EndStep(true, host.StatusLine(), host.JobCrc());
    host.SetStatusLine({});
    host.SetJobCrc(std::nullopt);
    recorder.StartStep(title);
  });
  host.SetInterruptWatch(system.interrupt);
  CommandEnv env{options, settings, console, host, system.interrupt, clock};
  // Starts as failed, so a job that throws counts as one that cannot run. The exception's text is
  // added as the last message, the one RunDryRun prints as the reason.
  int status = kExitFailed;
  try {
    status = request.action(env);
  } catch (const std::exception& error) {
    recorder.AddMessage(error.what());
  }
  plan.done = status == kExitDone;
  // Closes the step still open at the end of the job; it takes the job's outcome, so a failure
  // lands on the step where the job stopped.
  recorder.EndStep(plan.done, host.StatusLine(), host.JobCrc());
  plan.steps = recorder.Steps();
  return plan;
}

// As the progress bar tells time ("0:02", "1:06", "1:00:00"), rounded up: a plan never
// promises less time than the step takes.
std::string TimeText(const PlannedStep& step) {
  // 65.2 seconds are rounded up to 66 and shown as "1:06", while a sum of 3.0000001 is first
  // brought back to 3 and does not become 4.
  const auto shown = [](double seconds) {
    // To the millisecond first: a pause adds up from many short waits, each a binary fraction.
    return DurationText(static_cast<std::int64_t>(std::ceil(std::round(seconds * 1000) / 1000)));
  };
  // With a known speed, 0.5 seconds on the wire and 1.2 of pauses show as "0:02". Without one, 1.2
  // seconds of pauses and some bytes show as "0:02 + transfer".
  if (step.lineSpeed) return shown(step.wireSeconds + step.waitSeconds);
  // Without a line speed only the jobs' own pauses are known, and the bytes' time comes on top.
  if (step.waitSeconds > 0) return shown(step.waitSeconds) + (step.bytes > 0 ? " + transfer" : "");
  // Neither speed nor pauses are known here, so even a step with bytes gets no time.
  return "-";
}

std::string CrcCell(const std::optional<std::uint16_t>& crc) { return crc ? CrcText(*crc) : "-"; }

// Label, port and device stand only in a printer's first row; its later rows leave them blank.
void WritePlan(std::ostream& out, const std::vector<PrinterPlan>& plans) {
  std::vector<std::vector<std::string>> cells;
  cells.push_back({"LABEL", "PORT", "DEVICE", "STEP", "BYTES", "TIME", "CRC", "RESULT"});
  for (const PrinterPlan& plan : plans) {
    bool first = true;
    for (const PlannedStep& step : plan.steps) {
      cells.push_back({first ? plan.spec.label : "", first ? plan.spec.PortText() : "",
                       first ? plan.device.device : "", step.title, std::to_string(step.bytes),
                       TimeText(step), CrcCell(step.crc), step.done ? "ready" : "cannot run"});
      first = false;
    }
    // A single step is its own total, so the "all" row comes only from two steps on. It takes its
    // result from the whole job and has no CRC, since each CRC belongs to one step.
    if (plan.steps.size() > 1) {
      PlannedStep total;
      total.title = "all";
      total.done = plan.done;
      for (const PlannedStep& step : plan.steps) {
        total.bytes += step.bytes;
        total.wireSeconds += step.wireSeconds;
        total.lineSpeed = total.lineSpeed || step.lineSpeed;
        total.waitSeconds += step.waitSeconds;
      }
      cells.push_back({"", "", "", total.title, std::to_string(total.bytes), TimeText(total), "",
                       total.done ? "ready" : "cannot run"});
    }
  }
  WriteTable(out, cells);
}

}  // namespace

// The input can be read only once, so it is taken whole before the first printer and handed to
// every plan.
int RunDryRun(const LineRunRequest& request, const CliSystem& system) {
  const std::string standardInput =
      request.readsStandardInput
          ? std::string(std::istreambuf_iterator<char>(system.console.in), std::istreambuf_iterator<char>())
          : std::string();
  std::vector<PrinterPlan> plans;
  plans.reserve(request.printers.size());
  for (const PrinterSpec& spec : request.printers)
    plans.push_back(PlanPrinter(request, spec, standardInput, system));

  std::ostream& out = system.console.out;
  out << "Dry run: nothing was opened or written" << std::endl;
  WritePlan(out, plans);
  // Counts device problems and failed steps alike: a missing device and one step that cannot run
  // make 2. What only a real open can tell is printed but not counted, so it does not change the
  // exit code.
  int problems = 0;
  for (const PrinterPlan& plan : plans) {
    if (!plan.device.unknown.empty()) {
      out << ShownAsText(plan.spec.label + ": " + plan.device.unknown) << std::endl;
    }
    if (!plan.device.problem.empty()) {
      out << ShownAsText(plan.spec.label + ": " + plan.device.problem) << std::endl;
      ++problems;
    }
    for (const PlannedStep& step : plan.steps) {
      if (step.done) continue;
      // The last message serves as the reason, with a general text for a step that left none.
      out << ShownAsText(plan.spec.label + ": " + (step.title.empty() ? "" : step.title + ": ") +
                         (step.messages.empty() ? std::string("the job cannot run") : step.messages.back()))
          << std::endl;
      ++problems;
    }
  }
  if (problems == 0) {
    out << "A real run can start" << std::endl;
    return kExitDone;
  }
  out << "A real run cannot start: " << problems << (problems == 1 ? " problem" : " problems") << std::endl;
  return kExitFailed;
}

}  // namespace zelt::cli
