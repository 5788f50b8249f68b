#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/core/button_jobs.h"
#include "app/core/handler_guard.h"
#include "app/core/job_window.h"
#include "port/port_code.h"
#include "transfer/transfer_host.h"

namespace zelt::app {

// The PortCode of the port list's (ComboBox1) selected entry: 300 for USB, 0 for
// LPT1, n for COMn; any other index as it is, and -1 when typed text selects no entry.
PortCode SelectedPortCode(const JobWindow& window);

// Runs a button's job on the window's controls and the host. A new button is one row
// of ButtonJobs() and one case here.
void RunWindowJob(WindowJob job, JobWindow& window, TransferHost& host, const std::string& radioPassword);

// A click on the control named `control`: its job, under the one-job lock when it
// opens a port (a click meanwhile is ignored), otherwise guarded only. False for a
// control that is no job button.
bool PressButton(std::string_view control, JobLock& jobs, MessageBoxes& boxes,
                 const std::function<void(WindowJob)>& run);

}  // namespace zelt::app
