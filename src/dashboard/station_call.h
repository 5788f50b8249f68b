#pragma once

#include <array>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "dashboard/station_url.h"

namespace zelt::dashboard {

// One GET to a bench's dashboard with its token, the answer read as it comes. What to do
// with the head, the body's pieces and a failure is the subclass's.
class StationCall : public std::enable_shared_from_this<StationCall> {
 public:
  StationCall(const boost::asio::any_io_executor& executor, StationUrl station, std::string target);
  virtual ~StationCall() = default;
  StationCall(const StationCall&) = delete;
  StationCall& operator=(const StationCall&) = delete;

  void Start();
  // Closes the connection; whatever was under way fails quietly (OnFail with `cancelled`).
  void Cancel();

 protected:
  using Head = boost::beast::http::response_parser<boost::beast::http::buffer_body>::value_type;

  // The head arrived; ReadBody() asks for the first piece.
  virtual void OnHead(const Head& head, bool complete) = 0;
  virtual void OnBody(std::string_view bytes, bool last) = 0;
  // Why the bench is not answering, in words for the screen.
  virtual void OnFail(const std::string& why) = 0;

  void ReadBody();
  bool Cancelled() const { return cancelled_; }
  const StationUrl& Station() const { return station_; }

 private:
  void Connect(const boost::asio::ip::tcp::resolver::results_type& found);
  void Ask();
  void ReadHead();
  void Fail(const std::string& what, const boost::beast::error_code& error);

  StationUrl station_;
  std::string target_;
  boost::asio::ip::tcp::resolver resolver_;
  boost::beast::tcp_stream bench_;
  boost::beast::flat_buffer buffer_;
  boost::beast::http::request<boost::beast::http::empty_body> request_;
  boost::beast::http::response_parser<boost::beast::http::buffer_body> parser_;
  std::array<char, 16 * 1024> chunk_{};
  bool cancelled_ = false;
};

}  // namespace zelt::dashboard
