#include "line/plan_recorder.h"

#include <utility>

namespace zelt {

double BitsPerByte(const LineSettings& settings) {
  const double stopBits = settings.StopBits == 1 ? 1.5 : settings.StopBits == 2 ? 2 : 1;
  return 1 + settings.ByteSize + (settings.Parity != 0 ? 1 : 0) + stopBits;
}

PlannedStep& PlanRecorder::Current() {
  if (steps_.empty()) steps_.emplace_back();
  return steps_.back();
}

void PlanRecorder::StartStep(std::string title) {
  // A step before which nothing happened gives way to it (the command before a recipe's first step).
  if (!steps_.empty() && steps_.back().bytes == 0 && steps_.back().waitSeconds == 0 &&
      steps_.back().messages.empty()) {
    steps_.pop_back();
  }
  PlannedStep step;
  step.title = std::move(title);
  steps_.push_back(std::move(step));
}

void PlanRecorder::EndStep(bool done, std::string statusLine, std::optional<std::uint16_t> crc) {
  PlannedStep& step = Current();
  step.done = done;
  step.statusLine = std::move(statusLine);
  step.crc = crc;
}

void PlanRecorder::AddWrite(std::size_t count) {
  PlannedStep& step = Current();
  step.bytes += static_cast<std::int64_t>(count);
  if (line_ && line_->BaudRate > 0) {
    step.lineSpeed = true;
    step.wireSeconds += static_cast<double>(count) * BitsPerByte(*line_) / line_->BaudRate;
  }
}

void PlanRecorder::AddWait(std::chrono::milliseconds duration) {
  Current().waitSeconds += std::chrono::duration<double>(duration).count();
}

void PlanRecorder::AddMessage(const std::string& text) { Current().messages.push_back(text); }

void PlanClock::Sleep(std::chrono::milliseconds duration) {
  now_ += duration;
  recorder_.AddWait(duration);
}

bool PlanOsPort::Open(const std::string&) {
  open_ = true;
  // Each open starts at the device's own settings until the link sets them.
  recorder_.SetLine(std::nullopt);
  return true;
}

bool PlanOsPort::GetLineSettings(LineSettings& settings) {
  settings = line_;
  return true;
}

bool PlanOsPort::SetLineSettings(const LineSettings& settings) {
  line_ = settings;
  recorder_.SetLine(settings);
  return true;
}

bool PlanOsPort::Write(const std::uint8_t*, std::size_t count) {
  lastWrite_ = count;
  recorder_.AddWrite(count);
  return true;
}

std::string PlanOsPort::FindUsbPrinterPath() {
  // The plan is made whether or not the printer is there; the check says so apart.
  const std::string path = system_->FindUsbPrinterPath();
  return path.empty() ? std::string("USB") : path;
}

}  // namespace zelt
