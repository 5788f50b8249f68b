#pragma once

#include <functional>
#include <memory>

#include "port/os_port.h"
#include "port/port_prompts.h"
#include "util/clock.h"

namespace zelt {

// What a link needs from its surroundings. Every job builds its own TCom from it.
struct LinkContext {
  std::function<std::unique_ptr<OsPort>()> makeOsPort;
  PortPrompts* prompts = nullptr;
  Clock* clock = nullptr;
  // Asked while the link or a job is blocked; once it answers true the job ends with
  // Interrupted. Empty: a job is never stopped from outside.
  std::function<bool()> stopRequested;
};

}  // namespace zelt
