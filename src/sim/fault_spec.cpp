/*
 * Turns the text of --fault into a Fault and back, and draws faults from a seed. The table kKinds
 * leads all of it: parsing, printing, drawing and the list in the error message take names and
 * permitted parts from it. Random draws also depend on the order of its rows, so moving or adding
 * one changes what a seed gives. ParseFault judges the text alone; whether the fault fits the
 * printer is for FaultMisfits to say.
 */
#include "sim/fault_spec.h"

#include <charconv>
#include <cmath>
#include <iterator>

namespace zelt::sim {
namespace {

// A row says whether the kind may carry @OFFSET and a duration; the argument of slow is a
// fraction, so it counts as taking no duration.
struct KindName {
  FaultKind kind;
  std::string_view name;
  bool takesOffset;
  bool takesDuration;
};

constexpr KindName kKinds[] = {
    {FaultKind::CtsOff, "cts-off", true, true}, {FaultKind::StopReading, "stop-reading", true, true},
    {FaultKind::Vanish, "vanish", true, true},  {FaultKind::Slow, "slow", true, false},
    {FaultKind::Refuse, "refuse", false, true}, {FaultKind::NeverRead, "never-read", false, true},
    {FaultKind::Reset, "reset", true, false},   {FaultKind::NoClose, "no-close", true, true},
};

constexpr double kLongestSeconds = 86400;
constexpr double kSlowest = 0.001;  // of the line rate

const KindName* Find(std::string_view name) {
  for (const KindName& kind : kKinds) {
    if (kind.name == name) return &kind;
  }
  return nullptr;
}

const KindName& Of(FaultKind kind) {
  for (const KindName& entry : kKinds) {
    if (entry.kind == kind) return entry;
  }
  return kKinds[0];
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A plain decimal number ("2", "0.5"); nothing from_chars would also take ("inf", "1e3").
std::optional<double> Decimal(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at a second dot, so "1.2.3" leaves text over and is refused here.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::chrono::milliseconds> Duration(std::string_view text) {
  double scale = 1000;
  // Looked for before "s", as "500ms" ends in both.
  if (text.ends_with("ms")) {
    scale = 1;
    text.remove_suffix(2);
  } else if (text.ends_with("s")) {
    text.remove_suffix(1);
  }
  const std::optional<double> value = Decimal(text);
  // The limits are tested before rounding: 0.4 ms is refused instead of becoming 0, and llround
  // only sees values up to 86400000.
  if (!value || *value * scale < 1 || *value * scale > kLongestSeconds * 1000) return std::nullopt;
  return std::chrono::milliseconds(static_cast<long long>(std::llround(*value * scale)));
}

ParsedFault Problem(std::string text) { return {{}, std::move(text)}; }

std::string KnownKinds() {
  std::string names;
  for (const KindName& kind : kKinds) names += std::string(kind.name) + ", ";
  return names + "random";
}

// splitmix64: the same numbers from the same seed on every system and compiler.
std::uint64_t Mix(std::uint64_t& state) {
  // `state` moves on with each call, so the number and order of calls decide what every later draw
  // gives.
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

ParsedFault ParseFault(std::string_view text) {
  ParsedFault parsed;
  // The last '=' divides, so a link path may hold one itself: "/tmp/a=b=vanish" means the link
  // /tmp/a=b.
  if (const auto equals = text.rfind('='); equals != std::string_view::npos) {
    parsed.choice.link = std::string(text.substr(0, equals));
    if (parsed.choice.link.empty()) return Problem("the link before '=' is empty");
    text.remove_prefix(equals + 1);
  }
  const auto nameEnd = text.find_first_of("@:");
  const std::string_view name = text.substr(0, nameEnd);
  if (name == "random") {
    if (nameEnd != std::string_view::npos) return Problem("random takes no offset or argument");
    // The fault stays empty, which marks the choice as random; a link given before '=' is kept.
    return parsed;
  }
  const KindName* kind = Find(name);
  if (kind == nullptr)
    return Problem("unknown fault '" + std::string(name) + "' (known: " + KnownKinds() + ")");

  Fault fault;
  fault.kind = kind->kind;
  // For "vanish@5000:1s" the name is "vanish" and the rest "@5000:1s"; taking the offset leaves
  // ":1s" for the argument.
  std::string_view rest = nameEnd == std::string_view::npos ? std::string_view() : text.substr(nameEnd);
  if (rest.starts_with('@')) {
    if (!kind->takesOffset) return Problem(std::string(kind->name) + " takes no byte offset");
    const auto offsetEnd = rest.find(':');
    const std::string_view offset =
        rest.substr(1, offsetEnd == std::string_view::npos ? rest.npos : offsetEnd - 1);
    // Eighteen digits always fit in 64 bits, so the conversion below cannot overflow.
    if (!AllDigits(offset) || offset.size() > 18) {
      return Problem("the byte offset must be a whole number, got '" + std::string(offset) + "'");
    }
    std::from_chars(offset.data(), offset.data() + offset.size(), fault.offset);
    rest = offsetEnd == std::string_view::npos ? std::string_view() : rest.substr(offsetEnd);
  }
  if (fault.kind == FaultKind::Slow) {
    const std::optional<double> fraction = rest.starts_with(':') ? Decimal(rest.substr(1)) : std::nullopt;
    if (!fraction || *fraction < kSlowest || *fraction > 1) {
      return Problem("slow needs the fraction of the line rate, 0.001 to 1 (slow:0.5)");
    }
    fault.fraction = *fraction;
  } else if (rest.starts_with(':')) {
    if (!kind->takesDuration) return Problem(std::string(kind->name) + " takes no duration");
    fault.lasts = Duration(rest.substr(1));
    if (!fault.lasts) {
      return Problem("the duration must be 1ms to 86400s (\"2s\", \"500ms\"), got '" +
                     std::string(rest.substr(1)) + "'");
    }
  } else if (!rest.empty()) {
    return Problem("unexpected '" + std::string(rest) + "' after " + std::string(kind->name));
  }
  parsed.choice.fault = fault;
  return parsed;
}

std::string FaultMisfits(const Fault& fault, bool network) {
  switch (fault.kind) {
    case FaultKind::CtsOff:
      return network ? "cts-off needs a serial link: a network printer has no clear-to-send line" : "";
    case FaultKind::Refuse:
    case FaultKind::NeverRead:
    case FaultKind::Reset:
    case FaultKind::NoClose:
      return network ? "" : std::string(Of(fault.kind).name) + " needs a network printer (--listen)";
    case FaultKind::StopReading:
    case FaultKind::Vanish:
    case FaultKind::Slow: return "";
  }
  return "";
}

Fault DrawFault(std::uint64_t seed, std::uint64_t linkNumber, bool network) {
  // The multiplier is odd, so different link numbers give different starting states under one
  // seed.
  std::uint64_t state = seed ^ (linkNumber * 0xD1B54A32D192ED03ULL);
  Fault fault;
  // Draws again until the kind fits: on a serial link four of the eight kinds are passed over, on
  // a network printer only cts-off.
  do {
    fault.kind = kKinds[Mix(state) % std::size(kKinds)].kind;
  } while (!FaultMisfits(fault, network).empty());
  const KindName& kind = Of(fault.kind);
  if (kind.takesOffset) fault.offset = Mix(state) % 65536;
  // Mostly faults that end, so the printer can take the next job; now and then for good.
  if (kind.takesDuration && Mix(state) % 4 != 0) {
    // Gives 100 to 1999 ms. A kind that takes no duration uses up no draw here.
    fault.lasts = std::chrono::milliseconds(100 + Mix(state) % 1900);
  }
  // Gives 0.1 to 0.9 of the line rate; 1 would not be slow at all.
  if (fault.kind == FaultKind::Slow) fault.fraction = static_cast<double>(1 + Mix(state) % 9) / 10;
  return fault;
}

std::string FaultText(const Fault& fault) {
  const KindName& kind = Of(fault.kind);
  std::string text(kind.name);
  if (kind.takesOffset && fault.offset > 0) text += "@" + std::to_string(fault.offset);
  if (fault.kind == FaultKind::Slow) {
    // The shortest text without an exponent that reads back as the same number.
    char fraction[64];
    const auto written =
        std::to_chars(fraction, fraction + sizeof fraction, fault.fraction, std::chars_format::fixed);
    text += ":" + std::string(fraction, written.ptr);
  } else if (fault.lasts) {
    // Written in milliseconds whatever the input was, so 1s comes back as 1000ms, which Duration
    // reads as the same value.
    text += ":" + std::to_string(fault.lasts->count()) + "ms";
  }
  return text;
}

}  // namespace zelt::sim
