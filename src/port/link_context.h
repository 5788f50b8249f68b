#pragma once

#include <functional>
#include <memory>

#include "clock.h"
#include "os_port.h"
#include "port_prompts.h"

namespace zelt {

// What a link needs from its surroundings. Every job builds its own TCom from it.
struct LinkContext {
  std::function<std::unique_ptr<OsPort>()> makeOsPort;
  PortPrompts* prompts = nullptr;
  Clock* clock = nullptr;
};

}  // namespace zelt
