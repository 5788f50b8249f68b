// libFuzzer entry for the settings file: any text is read or refused with a message
// naming the file and line, and whatever is read stays within the documented limits.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/network_settings.h"
#include "port/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const zelt::Settings settings = zelt::ParseSettings(text, "fuzz.ini");
    const std::chrono::milliseconds limit = std::chrono::seconds(zelt::kMaxTimeoutSeconds);
    for (const std::chrono::milliseconds timeout :
         {settings.network.connect, settings.network.stall, settings.network.drain}) {
      if (timeout <= std::chrono::milliseconds::zero() || timeout > limit) std::abort();
    }
  } catch (const zelt::SettingsError& error) {
    if (std::string(error.what()).rfind("fuzz.ini:", 0) != 0) std::abort();  // says where
  }
  return 0;
}
