#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace zelt::test {

// Sets (or, with nullptr, unsets) an environment variable for one test and puts the
// old value back afterwards. On Windows the C library knows no empty variable: an empty
// value unsets it there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(name, value);
  }
  ~ScopedEnv() { Set(name_.c_str(), old_ ? old_->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  static void Set(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value != nullptr ? value : "");
#else
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
#endif
  }

  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace zelt::test
