// Who may see a dashboard, on what address, and what a request's target says.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dashboard/dashboard_access.h"
#include "dashboard/dashboard_urls.h"

namespace zelt::dashboard {
namespace {

TEST(DashboardAccessTest, ReadsHostAndPort) {
  const struct {
    const char* text;
    const char* host;  // nullptr: refused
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
    // A refusal has two halves: no address, and a problem text that tells why. The continue keeps
    // the checks below from reading an address that is not there.
    if (c.host == nullptr) {
      EXPECT_FALSE(parsed.address);
      EXPECT_FALSE(parsed.problem.empty());
      continue;
    }
    // ASSERT leaves the test at once, because the next two lines read through the address. The
    // problem text is printed to show why a good case was refused.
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

// An empty result means that no token is asked for, which happens here only on loopback with none
// given. Off loopback a token is made when none is given. A given one comes back unchanged, even
// for 127.0.0.1.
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
    if (*c.given != '\0') EXPECT_EQ(token, c.given);
  }
}

// The token must match as a whole: "s3cret" and "s3cret-token2" are both denied. A match in the
// query has its own result, GrantedByQuery, because DecideAccess answers a token in the URL with a
// redirect. When the header matches too, the result is plain Granted.
TEST(DashboardAccessTest, TokenFromHeaderCookieOrQuery) {
  const std::string token = "s3cret-token";
  const RequestTarget plain{"/api/state", std::nullopt};
  const RequestTarget query{"/", std::string("s3cret-token")};
  // One character short of the token, so that a near match in the query is seen to fail.
  const RequestTarget wrongQuery{"/", std::string("s3cret-toke")};
  const struct {
    const char* what;
    std::string required;
    std::string authorization;
    std::string cookie;
    RequestTarget target;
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
    // The third argument is the value the cookie must hold. Here it is the token itself, which
    // keeps the table simple; AccessRules makes a separate value for it.
    EXPECT_EQ(CheckAccess(c.required, "zelt_dashboard", c.required, c.authorization, c.cookie, c.target),
              c.access)
        << c.what;
  }
}

TEST(DashboardAccessTest, AnswersOnlyRequestsThatNameIt) {
  const std::vector<std::string> extra = {"Dash.Plant.example", "10.1.2.3", "[fd00::7]"};
  const struct {
    const char* listen;
    const char* local;  // the address the connection reached
    const char* host;   // the Host header
    bool allowed;
  } cases[] = {
      {"127.0.0.1", "127.0.0.1", "127.0.0.1:8080", true},
      {"127.0.0.1", "127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "127.0.0.1", "localhost:8080", true},
      {"127.0.0.1", "127.0.0.1", "LOCALHOST.:8080", true},
      {"127.0.0.1", "127.0.0.1", "[::1]:8080", true},
      {"::1", "::1", "[::1]:8080", true},
      {"::1", "::1", "[0:0::1]:8080", true},
      {"127.0.0.1", "127.0.0.1", "dash.plant.example:8080", true},  // --dashboard-host
      {"127.0.0.1", "127.0.0.1", "[fd00::7]", true},
      {"127.0.0.1", "127.0.0.1", "10.1.2.3:80", true},
      // Another site's name resolving to this machine: DNS rebinding.
      {"127.0.0.1", "127.0.0.1", "evil.example:8080", false},
      {"127.0.0.1", "127.0.0.1", "localhost.evil.example", false},
      {"127.0.0.1", "127.0.0.1", "plant.example", false},
      {"127.0.0.1", "127.0.0.1", "", false},
      {"127.0.0.1", "127.0.0.1", ":8080", false},
      {"127.0.0.1", "127.0.0.1", "127.0.0.1:80x", false},
      {"127.0.0.1", "127.0.0.1", "127.0.0.1:8080:1", false},
      {"127.0.0.1", "127.0.0.1", "[::1", false},
      {"127.0.0.1", "127.0.0.1", "[evil.example]:80", false},
      {"127.0.0.1", "127.0.0.1", "a b", false},
      {"127.0.0.1", "127.0.0.1", "user@127.0.0.1", false},
      // Off loopback: the address it listens on, not loopback's names.
      {"192.168.7.20", "192.168.7.20", "192.168.7.20:8080", true},
      {"192.168.7.20", "192.168.7.20", "localhost:8080", false},
      {"192.168.7.20", "192.168.7.20", "bench-pc:8080", false},
      // On every address: whichever address the connection reached, the machine's name, loopback.
      {"0.0.0.0", "192.168.7.20", "192.168.7.20:8080", true},
      {"0.0.0.0", "192.168.7.20", "BENCH-PC:8080", true},
      {"0.0.0.0", "127.0.0.1", "localhost:8080", true},
      {"0.0.0.0", "192.168.7.20", "192.168.7.21:8080", false},
      {"0.0.0.0", "192.168.7.20", "evil.example:8080", false},
      {"::", "fe80::1", "[fe80::1]:8080", true},
  };
  for (const auto& c : cases) {
    // The listen address, the extra names and the machine's name are fixed when the check is
    // built; the Host header and the address reached come with each request.
    const HostCheck check({c.listen, 8080}, extra, "bench-pc");
    EXPECT_EQ(check.Allows(c.host, c.local), c.allowed)
        << c.listen << " reached at " << c.local << ", Host: " << c.host;
  }
  for (const char* bad : {"", "evil.example:80", "a b", "[::1]:80", "10.1.2.3:80", "-"})
    EXPECT_NE(HostNameProblem(bad), "") << bad;
  for (const char* good : {"dash.plant.example", "10.1.2.3", "::1", "[fd00::7]"})
    EXPECT_EQ(HostNameProblem(good), "") << good;
}

TEST(DashboardAccessTest, OnEveryAddressItPrintsWhereOthersCanOpenIt) {
  using Urls = std::vector<std::string>;
  const Urls machine = {"192.168.7.20", "fd00::5", "10.0.0.3"};
  const struct {
    const char* listen;
    Urls machineAddresses;
    Urls urls;
  } cases[] = {
      {"127.0.0.1", machine, {"http://127.0.0.1:8080/"}},
      {"::1", machine, {"http://[::1]:8080/"}},
      {"192.168.7.20", machine, {"http://192.168.7.20:8080/"}},
      {"0.0.0.0", machine, {"http://bench-pc:8080/", "http://192.168.7.20:8080/", "http://10.0.0.3:8080/"}},
      {"::",
       machine,
       {"http://bench-pc:8080/", "http://192.168.7.20:8080/", "http://[fd00::5]:8080/",
        "http://10.0.0.3:8080/"}},
  };
  for (const auto& c : cases) {
    // Port 0 in the listen address asks the system for a free port, so the port to print is passed
    // on its own, here 8080.
    EXPECT_EQ(DashboardUrls({c.listen, 0}, 8080, "bench-pc", c.machineAddresses), c.urls) << c.listen;
  }
  // No name, no network: this machine at least.
  EXPECT_EQ(DashboardUrls({"0.0.0.0", 0}, 8080, "", {}), Urls{"http://127.0.0.1:8080/"});
}

// A right token in the query is answered with a redirect to the same target without it. Each token
// parameter goes and the others keep their order, so "?a=1&token=s3cret-token&b=2" becomes
// "?a=1&b=2". When nothing is left the question mark goes too. The path keeps its encoding:
// "left%20one" stays as it was sent.
TEST(DashboardAccessTest, TheTokenInAUrlLeavesTheAddressBar) {
  const struct {
    const char* target;
    const char* location;
  } cases[] = {
      {"/?token=s3cret-token", "/"},
      {"/index.html?token=s3cret-token", "/index.html"},
      {"/api/state?token=s3cret-token", "/api/state"},
      {"/logs/left%20one?token=s3cret-token", "/logs/left%20one"},
      {"/stations/0/api/state?a=1&token=s3cret-token&b=2", "/stations/0/api/state?a=1&b=2"},
      {"/?token=s3cret-token&token=s3cret-token", "/"},
      // Never to another host.
      {"//evil.example/?token=s3cret-token", "/"},
      {"/\\evil.example/?token=s3cret-token", "/"},
  };
  const AccessRules rules({"127.0.0.1", 0}, 8080, "s3cret-token", {}, "");
  for (const auto& c : cases) {
    const AccessDecision decision = DecideAccess(rules, {"127.0.0.1:8080", "127.0.0.1", "", "", c.target});
    EXPECT_EQ(decision.outcome, AccessDecision::Outcome::Redirect) << c.target;
    // A browser reads a location that starts with "//" or "/\" as the name of another host, so
    // such a target is sent to "/" instead.
    EXPECT_EQ(decision.location, c.location) << c.target;
    // The redirect sets the cookie along with the new location, so the browser's next request gets
    // in without a token in its URL.
    EXPECT_EQ(decision.setCookie, TokenCookie("zelt_dashboard_8080", rules.cookieValue));
    EXPECT_EQ(decision.setCookie.find("s3cret-token"), std::string::npos);
  }
}

// A wrong host is refused even when no token is required, and a right token in the header or the
// query does not change that. A target that cannot be decoded gives BadTarget rather than
// NeedsToken, though that request brings no token either.
TEST(DashboardAccessTest, TheHostIsCheckedBeforeTheToken) {
  using Outcome = AccessDecision::Outcome;
  const struct {
    const char* token;
    const char* host;
    const char* authorization;
    const char* cookies;
    const char* target;
    Outcome outcome;
  } cases[] = {
      {"", "127.0.0.1:8080", "", "", "/api/state", Outcome::Granted},
      {"", "evil.example:8080", "", "", "/api/state", Outcome::WrongHost},
      {"s3cret-token", "evil.example:8080", "Bearer s3cret-token", "", "/api/state", Outcome::WrongHost},
      {"s3cret-token", "evil.example:8080", "", "", "/?token=s3cret-token", Outcome::WrongHost},
      {"s3cret-token", "localhost:8080", "", "", "/api/state", Outcome::NeedsToken},
      // RUN stands for the run's own cookie value.
      {"s3cret-token", "localhost:8080", "", "a=b; zelt_dashboard_8080=RUN", "/api/state", Outcome::Granted},
      // The token itself is no cookie; another port's cookie is another dashboard's.
      {"s3cret-token", "localhost:8080", "", "zelt_dashboard_8080=s3cret-token", "/api/state",
       Outcome::NeedsToken},
      {"s3cret-token", "localhost:8080", "", "zelt_dashboard_8081=RUN", "/api/state", Outcome::NeedsToken},
      {"s3cret-token", "localhost:8080", "", "zelt_dashboard=RUN", "/api/state", Outcome::NeedsToken},
      {"s3cret-token", "localhost:8080", "", "zelt_dashboard_8080=", "/api/state", Outcome::NeedsToken},
      {"s3cret-token", "localhost:8080", "", "", "/?token=wrong-token", Outcome::NeedsToken},
      {"s3cret-token", "localhost:8080", "", "", "/x%00", Outcome::BadTarget},
  };
  for (const auto& c : cases) {
    // The cookie value exists only once the rules are built, so the table holds RUN and the value
    // is put in here.
    const AccessRules rules({"127.0.0.1", 0}, 8080, c.token, {}, "");
    std::string cookies = c.cookies;
    // Cases without RUN go on unchanged. The cases for zelt_dashboard_8081 and plain
    // zelt_dashboard carry the right value, so it is the name alone that fails them.
    if (const auto at = cookies.find("RUN"); at != std::string::npos)
      cookies.replace(at, 3, rules.cookieValue);
    EXPECT_EQ(DecideAccess(rules, {c.host, "127.0.0.1", c.authorization, cookies, c.target}).outcome,
              c.outcome)
        << c.host << " " << c.target << " " << c.cookies;
  }
}

// The target must start with "/", which refuses "*" and a full URL. Escapes are decoded in path
// and query, and a cut-off one (%2), one that is not hex (%zz) or a zero byte (%00) refuses the
// whole target. In the query a plus sign is a space, so "a%2Bb+c" is read as "a+b c".
TEST(DashboardAccessTest, TargetsDecodeAndRefuseWhatCannotBeAPath) {
  const struct {
    const char* target;
    const char* path;  // nullptr: refused
    // No token and an empty token are different results: "/" gives nullopt, "/?token=" gives an
    // empty string.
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
  // A set drops repeats, so a size of 20 after 20 rounds shows that no token came twice.
  std::set<std::string> made;
  for (int i = 0; i < 20; ++i) {
    const std::string token = MakeDashboardToken();
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    // A made token has to pass the same check as one that a user gives.
    EXPECT_EQ(TokenProblem(token), "");
    made.insert(token);
  }
  EXPECT_EQ(made.size(), 20u);

  // The cookie: never for a script, never sent from another site's page, one per port.
  // It holds a value of the run's own, not the token.
  const AccessRules rules({"127.0.0.1", 0}, 8123, "abcdefgh", {}, "");
  // Browsers do not keep cookies apart by port. Without the port in the name, two dashboards on
  // one host would overwrite each other's cookie.
  EXPECT_EQ(rules.cookieName, "zelt_dashboard_8123");
  EXPECT_EQ(rules.cookieValue.size(), 32u);
  EXPECT_EQ(TokenCookie(rules.cookieName, "v4lue"),
            "zelt_dashboard_8123=v4lue; Path=/; HttpOnly; SameSite=Strict");
  const AccessRules other({"127.0.0.1", 0}, 8124, "abcdefgh", {}, "");
  EXPECT_NE(other.cookieName, rules.cookieName);
  // Both rules have the same token, yet the values differ, so the cookie of one dashboard does not
  // open the other.
  EXPECT_NE(other.cookieValue, rules.cookieValue);
  // Without a token there is nothing for a cookie to prove, so its value stays empty.
  EXPECT_EQ(AccessRules({"127.0.0.1", 0}, 8125, "", {}, "").cookieValue, "");

  // The first is refused for its length, the others for one character each: a space, a semicolon
  // and a quote.
  for (const char* bad : {"short", "has space inside", "semi;colon-token", "quote\"token1"}) {
    EXPECT_NE(TokenProblem(bad), "") << bad;
  }
  // The letter itself is allowed, as made tokens contain it, so 129 of them are refused for length
  // alone.
  EXPECT_NE(TokenProblem(std::string(129, 'a')), "");
}

}  // namespace
}  // namespace zelt::dashboard
