/*
 * Works out the URLs at which a browser can reach the dashboard and prints them. DashboardUrls
 * does so from its arguments alone; DashboardUrlsHere feeds it this machine's name and addresses.
 */
#include "dashboard/dashboard_urls.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/host_name.hpp>

#include "dashboard/machine_addresses.h"
#include "net/host_port.h"

namespace zelt::dashboard {

std::vector<std::string> DashboardUrls(const DashboardAddress& listen, std::uint16_t port,
                                       const std::string& machineName,
                                       const std::vector<std::string>& machineAddresses) {
  const auto url = [port](const std::string& host) {
    return "http://" + BracketedHost(host) + ":" + std::to_string(port) + "/";
  };
  boost::system::error_code error;
  const boost::asio::ip::address address = boost::asio::ip::make_address(listen.host, error);
  // A specific address gives exactly one URL; the name and the other addresses matter only to a
  // listener on all of them.
  if (error || !address.is_unspecified()) return {url(listen.host)};
  std::vector<std::string> urls;
  if (!machineName.empty()) urls.push_back(url(machineName));
  for (const std::string& other : machineAddresses) {
    // `error` is set anew by each call, so one unreadable address does not drop those after it.
    const boost::asio::ip::address parsed = boost::asio::ip::make_address(other, error);
    // 0.0.0.0 takes IPv4 alone; :: both.
    if (!error && (address.is_v6() || parsed.is_v4())) urls.push_back(url(other));
  }
  // The list is never empty: loopback, in the listener's own family, is the last resort.
  if (urls.empty()) urls.push_back(url(address.is_v6() ? "::1" : "127.0.0.1"));
  return urls;
}

std::vector<std::string> DashboardUrlsHere(const DashboardAddress& listen, std::uint16_t port) {
  boost::system::error_code ignored;  // no name: the addresses alone
  return DashboardUrls(listen, port, boost::asio::ip::host_name(ignored), MachineAddresses());
}

void PrintDashboardUrls(std::ostream& err, const std::string& heading, const std::vector<std::string>& urls) {
  for (std::size_t i = 0; i < urls.size(); ++i) {
    err << (i == 0 ? heading + ": " : std::string("  or ")) << urls[i] << "\n";
  }
  // Flushed so that the URLs show at once even if the stream is buffered.
  err.flush();
}

}  // namespace zelt::dashboard
