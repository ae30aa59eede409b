// The web console's address from the CGI environment.
#include "pellicor_env.h"

namespace pellicor_test {
namespace {

class WebConsoleTest : public PellicorTest {};

// Only "on" in any letter case turns HTTPS mode on; unset, empty, "off" and "1" all give false.
TEST_F(WebConsoleTest, HttpsModeFollowsTheHttpsVariable) {
  const std::pair<const char*, bool> cases[] = {
      {nullptr, false}, {"on", true},   {"ON", true}, {"On", true},
      {"off", false},   {"OFF", false}, {"1", false}, {"", false},
  };
  for (const auto& [value, https] : cases) {
    SCOPED_TRACE(value ? value : "(unset)");
    // A null value stands for HTTPS being unset, as the trace label shows.
    ScopedEnv env("HTTPS", value);
    EXPECT_EQ(GetAdmnConWebIsHTTPSMode(), https);
  }
}

TEST_F(WebConsoleTest, PageDirUrlFromTheCgiEnvironment) {
  struct UrlCase {
    const char* https;
    const char* name;
    const char* port;
    const char* script;
    int extraBytes;  // buffer size beyond the three lengths
    bool ok;
    const char* url;  // the buffer afterwards (null: not looked at)
  } cases[] = {
      {nullptr, "host", "8080", "/abc/cgi/x.cgi", 50, true, "http://host:8080/abc/html/"},
      {"on", "host", "8080", "/abc/cgi/x.cgi", 50, true, "https://host:8080/abc/html/"},
      {"off", "h.example", "443", "/a/b/cgi/c/d.cgi", 50, true, "http://h.example:443/a/b/html/"},
      {nullptr, "host", "80", "/cgi/x.cgi", 50, true, "http://host:80/html/"},
      // No "/cgi/": fails, leaving the scheme, host and port written.
      {nullptr, "host", "80", "/abc/x.cgi", 50, false, "http://host:80"},
      {nullptr, "host", "80", "/abc/cgi/x.cgi", 49, false, nullptr},
      {nullptr, nullptr, "80", "/cgi/x", 50, false, nullptr},
      {nullptr, "host", nullptr, "/cgi/x", 50, false, nullptr},
      {nullptr, "host", "80", nullptr, 50, false, nullptr},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.script ? c.script : "(no script)") << " " << c.extraBytes);
    ScopedEnv https("HTTPS", c.https);
    ScopedEnv name("SERVER_NAME", c.name);
    ScopedEnv port("SERVER_PORT", c.port);
    ScopedEnv script("SCRIPT_NAME", c.script);
    // The buffer is the three variable lengths plus extraBytes. For "/abc/cgi/x.cgi", 50 spare
    // bytes are enough and 49 make the call fail, so the room needed is counted beyond the texts
    // themselves.
    const std::size_t lengths = (c.name ? strlen(c.name) : 0) + (c.port ? strlen(c.port) : 0) +
                                (c.script ? strlen(c.script) : 0);
    // Filling with '#' makes any byte the function leaves unwritten visible in the read-back.
    std::vector<char> buffer(lengths + c.extraBytes, '#');
    // The buffer starts as an empty string, so a failure that writes nothing reads back empty.
    buffer[0] = '\0';
    EXPECT_EQ(GetAdmnConPageDirUrl(buffer.data(), static_cast<DWORD>(buffer.size())), c.ok);
    if (c.url) {
      EXPECT_STREQ(buffer.data(), c.url);
    }
  }
  // A null buffer fails even with a size of 500 to spare.
  EXPECT_FALSE(GetAdmnConPageDirUrl(nullptr, 500));
}

}  // namespace
}  // namespace pellicor_test
