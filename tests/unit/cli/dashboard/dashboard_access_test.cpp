// Who may see a dashboard, on what address, and what a request's target says.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "cli/dashboard/dashboard_access.h"
#include "cli/line/line_dashboard.h"

namespace zelt::cli {
namespace {

// Table-driven checks of the dashboard's access helpers: reading a listen address, telling
// loopback from other hosts, settling on a token, matching a request's credentials, decoding a
// request target, and making tokens with their cookie. The tests share no state and run in any
// order. Their inputs overlap the way the helpers do: a host decides whether a token is needed, a
// decoded target may carry one, and the access check weighs it against header and cookie.
TEST(DashboardAccessTest, ReadsHostAndPort) {
  const struct {
    const char* text;
    const char* host;  // nullptr: refused
    // Not compared for refused rows, so their 0 is filler; in the row "0" it is a real, accepted
    // port.
    int port;
  } cases[] = {
      {"8080", "127.0.0.1", 8080},
      {"0", "127.0.0.1", 0},
      {"0.0.0.0:80", "0.0.0.0", 80},
      {"192.168.7.20:65535", "192.168.7.20", 65535},
      {"localhost:9000", "127.0.0.1", 9000},
      {"[::1]:9000", "::1", 9000},
      {"[::]:9000", "::", 9000},
      {"", nullptr, 0},
      {"65536", nullptr, 0},
      {"-1", nullptr, 0},
      {"80a", nullptr, 0},
      {"1.2.3.4:", nullptr, 0},
      {"host.example:80", nullptr, 0},  // no name look-ups: the address is bound as given
      {"::1:80", nullptr, 0},
      {"[::1]", nullptr, 0},
      {"[::1]80", nullptr, 0},
      {"999.1.1.1:80", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const DashboardAddressParse parsed = ParseDashboardAddress(c.text);
    if (c.host == nullptr) {
      EXPECT_FALSE(parsed.address);
      // A refusal has to come with a reason, not just a missing address.
      EXPECT_FALSE(parsed.problem.empty());
      continue;
    }
    // The next two lines dereference the optional, so a missing address must end the test here.
    ASSERT_TRUE(parsed.address) << parsed.problem;
    EXPECT_EQ(parsed.address->host, c.host);
    EXPECT_EQ(parsed.address->port, c.port);
  }
}

TEST(DashboardAccessTest, LoopbackIsThisMachineOnly) {
  const struct {
    const char* host;
    bool loopback;
  } cases[] = {
      {"127.0.0.1", true},  {"127.255.0.9", true},
      {"::1", true},        {"::ffff:127.0.0.1", true},
      {"0.0.0.0", false},   {"::", false},
      {"128.0.0.1", false}, {"192.168.1.2", false},
      {"10.0.0.1", false},  {"::ffff:10.0.0.1", false},
      {"localhost", false},  // a name, not an address
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLoopbackHost(c.host), c.loopback) << c.host;
}

TEST(DashboardAccessTest, ATokenOffLoopbackAlwaysAndWhereverOneIsGiven) {
  const struct {
    const char* host;
    const char* given;
    bool required;
  } cases[] = {
      {"127.0.0.1", "", false},         {"::1", "", false}, {"0.0.0.0", "", true},
      {"192.168.7.20", "", true},       {"::", "", true},   {"127.0.0.1", "given-token", true},
      {"0.0.0.0", "given-token", true},
  };
  for (const auto& c : cases) {
    const std::string token = DashboardToken({c.host, 8080}, c.given);
    EXPECT_EQ(!token.empty(), c.required) << c.host << " " << c.given;
    // A given token must come back unchanged, on loopback too. Rows without one are skipped, since
    // a made-up token would not equal the empty string.
    if (*c.given != '\0') EXPECT_EQ(token, c.given);
  }
}

TEST(DashboardAccessTest, TokenFromHeaderCookieOrQuery) {
  const std::string token = "s3cret-token";
  const RequestTarget plain{"/api/state", std::nullopt};
  const RequestTarget query{"/", std::string("s3cret-token")};
  // One character short of the token, so a prefix match would wrongly pass.
  const RequestTarget wrongQuery{"/", std::string("s3cret-toke")};
  const struct {
    const char* what;
    std::string required;
    std::string authorization;
    std::string cookie;
    RequestTarget target;
    // GrantedByQuery is kept apart from Granted: the same query token yields plain Granted once a
    // valid header comes with it.
    Access access;
  } cases[] = {
      {"no token asked for", "", "", "", plain, Access::Granted},
      {"no token given", token, "", "", plain, Access::Denied},
      {"bearer", token, "Bearer s3cret-token", "", plain, Access::Granted},
      {"bearer in lower case", token, "bearer s3cret-token", "", plain, Access::Granted},
      {"wrong bearer", token, "Bearer s3cret-tokeX", "", plain, Access::Denied},
      {"a prefix of the token", token, "Bearer s3cret", "", plain, Access::Denied},
      {"the token longer", token, "Bearer s3cret-token2", "", plain, Access::Denied},
      {"basic scheme", token, "Basic s3cret-token", "", plain, Access::Denied},
      {"empty bearer", token, "Bearer ", "", plain, Access::Denied},
      {"cookie", token, "", "zelt_dashboard=s3cret-token", plain, Access::Granted},
      {"cookie among others", token, "", "a=b; zelt_dashboard=s3cret-token; c=d", plain, Access::Granted},
      {"cookie of another name", token, "", "xzelt_dashboard=s3cret-token", plain, Access::Denied},
      {"wrong cookie", token, "", "zelt_dashboard=nope", plain, Access::Denied},
      {"query", token, "", "", query, Access::GrantedByQuery},
      {"wrong query", token, "", "", wrongQuery, Access::Denied},
      {"header wins over a query", token, "Bearer s3cret-token", "", query, Access::Granted},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckAccess(c.required, c.authorization, c.cookie, c.target), c.access) << c.what;
  }
}

TEST(DashboardAccessTest, TargetsDecodeAndRefuseWhatCannotBeAPath) {
  const struct {
    const char* target;
    const char* path;  // nullptr: refused
    // nullopt means the query has no token, while "/?token=" gives an empty string; the two
    // compare unequal. In a value, "a%2Bb+c" becomes "a+b c": the escape yields a plus, the bare
    // plus a space.
    std::optional<std::string> token;
  } cases[] = {
      {"/", "/", std::nullopt},
      {"/logs/left%20one", "/logs/left one", std::nullopt},
      // Decoded, and then only ever compared with the bench's labels.
      {"/logs/..%2F..%2Fetc%2Fpasswd", "/logs/../../etc/passwd", std::nullopt},
      {"/?token=a%2Bb+c", "/", std::string("a+b c")},
      {"/api/state?x=1&token=abc&y", "/api/state", std::string("abc")},
      {"/?token=", "/", std::string()},
      {"/x%00y", nullptr, std::nullopt},
      {"/x%2", nullptr, std::nullopt},
      {"/x%zz", nullptr, std::nullopt},
      {"/?token=%0", nullptr, std::nullopt},
      {"http://example/", nullptr, std::nullopt},
      {"*", nullptr, std::nullopt},
      {"", nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const auto parsed = ParseRequestTarget(c.target);
    if (c.path == nullptr) {
      EXPECT_FALSE(parsed);
      continue;
    }
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->path, c.path);
    EXPECT_EQ(parsed->token, c.token);
  }
}

TEST(DashboardAccessTest, TokensAndTheirCookie) {
  // A set drops duplicates, so 20 entries after 20 insertions prove the tokens differ.
  std::set<std::string> made;
  for (int i = 0; i < 20; ++i) {
    const std::string token = MakeDashboardToken();
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(TokenProblem(token), "");
    made.insert(token);
  }
  EXPECT_EQ(made.size(), 20u);

  // The cookie: never for a script, never sent from another site's page.
  const std::string cookie = TokenCookie("abcdefgh");
  // rfind from position 0 can match at the start alone, making this a prefix test; the semicolon
  // shows that the value ends after the token.
  EXPECT_EQ(cookie.rfind("zelt_dashboard=abcdefgh;", 0), 0u) << cookie;
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);

  for (const char* bad : {"short", "has space inside", "semi;colon-token", "quote\"token1"}) {
    EXPECT_NE(TokenProblem(bad), "") << bad;
  }
  // The letter is one that made tokens may contain, which leaves the length of 129 as the reason
  // to refuse.
  EXPECT_NE(TokenProblem(std::string(129, 'a')), "");
}

}  // namespace
}  // namespace zelt::cli
