#pragma once

#include <string>
#include <vector>

#include "jobs/job_run_host.h"
#include "transfer/direct_commands.h"
#include "transfer/font_choice.h"

namespace zelt {

// The printer jobs as a front end runs them once it knows what to send: the commands'
// actions, a recipe's steps, each printer of a line. Each returns the exit status.
int RunFirmwareJob(JobRunHost& host, const std::string& file, int chunkSize);
// "Continue": pass after pass until the port no longer opens or a stop request. Each
// pass that went out whole prints its status line.
int RunFirmwareRepeatedly(JobRunHost& host, const std::string& file);
int RunDlFirmwareJob(JobRunHost& host, const std::string& file);
// `entry`: an installed font's entry name, or a font file.
int RunFontJob(JobRunHost& host, const std::string& entry, int slot);
// A font already chosen: its entry name and the file the host serves.
int RunChosenFontJob(JobRunHost& host, const FontChoice& choice, int slot);
int RunTableJob(JobRunHost& host, const std::string& file, int slot);
int RunRawJob(JobRunHost& host, const std::string& file);
int RunInitJob(JobRunHost& host);
int RunChangeModeJob(JobRunHost& host);
int RunSendJob(JobRunHost& host, const std::vector<std::string>& lines);
int RunReadJob(JobRunHost& host, ReadSequence sequence);
// `password`: the radio module's four digits (the settings file's, or one given for the run).
int RunRadioJob(JobRunHost& host, int channel, const std::string& password);

}  // namespace zelt
