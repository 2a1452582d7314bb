/*
 * Finds switch codes by linear search of one style table, to translate them to and from unbounded
 * bytes or fold them onto the classic styles. The fold remembers which styles are on, so it needs
 * a line's codes in order.
 */
#include "bind/style_codes.h"

namespace quire::bind {

const StyleCodes* StyleOfSwitch(uint8_t code, bool& on) {
  for (const StyleCodes& s : style_codes::kStyles) {
    if (code == s.on || code == s.off) {
      on = code == s.on;
      return &s;
    }
  }
  // `on` is left untouched here.
  return nullptr;
}

std::optional<uint8_t> UnboundedCodeOf(uint8_t code) {
  // The section mark has no row in kStyles, so the search would miss it.
  if (code == style_codes::kSectionMark) return manuscript::unbounded::kSectionMark;
  bool on = false;
  const StyleCodes* s = StyleOfSwitch(code, on);
  if (s == nullptr) return std::nullopt;
  return on ? s->unbounded_on : s->unbounded_off;
}

std::optional<uint8_t> SwitchOfUnboundedCode(uint8_t byte) {
  if (byte == manuscript::unbounded::kSectionMark) return style_codes::kSectionMark;
  for (const StyleCodes& s : style_codes::kStyles) {
    if (byte == s.unbounded_on) return s.on;
    if (byte == s.unbounded_off) return s.off;
  }
  return std::nullopt;
}

std::optional<uint8_t> ClassicStyleFold::Next(uint8_t code) {
  bool on = false;
  const StyleCodes* s = StyleOfSwitch(code, on);
  if (s == nullptr || s->classic_on == 0) return std::nullopt;
  const auto index = static_cast<std::size_t>(s - style_codes::kStyles.data());
  if (s->on == s->classic_on) {
    // Recorded even when nothing goes out: after bold on, heading on, bold off, only the heading's
    // end stores bold off.
    set_[index] = on;
    if (Shown(s->classic_on, index)) return std::nullopt;
    return code;
  }
  if (set_[index] == on) return std::nullopt;
  // Must be taken before set_ changes, to compare what shows before and after.
  const bool was_shown = Shown(s->classic_on);
  set_[index] = on;
  if (was_shown == Shown(s->classic_on)) return std::nullopt;
  return on ? s->classic_on : s->classic_off;
}

bool ClassicStyleFold::Shown(uint8_t classic_on, std::size_t but) const {
  for (std::size_t k = 0; k < set_.size(); ++k) {
    if (k != but && set_[k] && style_codes::kStyles[k].classic_on == classic_on) return true;
  }
  return false;
}

}  // namespace quire::bind
