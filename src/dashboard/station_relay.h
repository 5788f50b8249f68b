#pragma once

#include <boost/beast/core/tcp_stream.hpp>
#include <functional>
#include <memory>
#include <string>

#include "dashboard/station_call.h"
#include "dashboard/station_url.h"

namespace zelt::dashboard {

// Starts passing on `target` ("/logs/P-01") of `station` to `browser`, its answer
// streamed back as it comes. The bench's token stays here: the browser gets only the
// answer's status, its kind and its body; a bench that cannot be reached or refuses is
// answered 502 saying why. `done` runs once, when the browser has nothing more to get.
// Cancel() on the call returned ends it early.
std::shared_ptr<StationCall> RelayToStation(boost::beast::tcp_stream& browser, const StationUrl& station,
                                            std::string target, std::function<void()> done);

}  // namespace zelt::dashboard
