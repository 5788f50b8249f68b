#pragma once

#include <string>
#include <vector>

#include "cli/commands/command_set.h"
#include "transfer/font_choice.h"

namespace zelt::cli {

// The printer jobs of the commands, as their actions run them once the arguments are
// checked; a recipe's steps run the same. Each returns the exit status.
int RunFirmwareJob(CommandEnv& env, const std::string& file, int chunkSize);
int RunDlFirmwareJob(CommandEnv& env, const std::string& file);
// `entry`: an installed font's entry name, or a font file.
int RunFontJob(CommandEnv& env, const std::string& entry, int slot);
// A font already chosen: its entry name and the file the host serves.
int RunChosenFontJob(CommandEnv& env, const FontChoice& choice, int slot);
int RunTableJob(CommandEnv& env, const std::string& file, int slot);
int RunRawJob(CommandEnv& env, const std::string& file);
int RunInitJob(CommandEnv& env);
int RunChangeModeJob(CommandEnv& env);
int RunSendJob(CommandEnv& env, const std::vector<std::string>& lines);
// The password of the settings file unless `password` names another.
int RunRadioJob(CommandEnv& env, int channel, const std::string* password = nullptr);

}  // namespace zelt::cli
