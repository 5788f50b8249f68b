#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelt::app {

inline constexpr int kKeywordClientHeight = 240;
inline constexpr std::size_t kKeyBufferLimit = 20;

// One control shown or hidden by a keyword.
struct VisibilityChange {
  std::string_view control;
  bool visible;
  friend bool operator==(const VisibilityChange&, const VisibilityChange&) = default;
};

// What a recognised keyword does to the main window: the client height, then the
// controls in this order.
struct KeywordEffect {
  std::string_view keyword;
  int clientHeight;
  std::vector<VisibilityChange> changes;
};

// The characters typed on Button1 since the buffer was last emptied. A keyword counts
// only when it fills the buffer exactly; more than 20 characters empty it.
class KeywordBuffer {
 public:
  // One character typed on Button1; the keyword it completes, if any (the buffer is
  // then empty again). Dialog characters are left out.
  std::optional<KeywordEffect> Type(char character);

  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// The characters of the keys that move the focus or press buttons: Tab and Shift+Tab,
// Return (also with Ctrl) and Escape. They belong to the window, not to the keywords.
bool IsDialogCharacter(char character);

}  // namespace zelt::app
