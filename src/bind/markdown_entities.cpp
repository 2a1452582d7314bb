#include "bind/markdown_entities.h"

#include <cstdint>

namespace quire::bind::markdown {

namespace {

struct NamedEntity {
  std::string_view name;
  char32_t ch;
};

// The names people write in READMEs; md4c reports any &name; and leaves the
// meaning to us, so a name not here stays as written.
constexpr NamedEntity kNamedEntities[] = {
    {"amp", U'&'},        {"lt", U'<'},          {"gt", U'>'},         {"quot", U'"'},
    {"apos", U'\''},      {"nbsp", U'\u00A0'},   {"copy", U'\u00A9'},  {"reg", U'\u00AE'},
    {"trade", U'\u2122'}, {"hellip", U'\u2026'}, {"mdash", U'\u2014'}, {"ndash", U'\u2013'},
    {"lsquo", U'\u2018'}, {"rsquo", U'\u2019'},  {"ldquo", U'\u201C'}, {"rdquo", U'\u201D'},
    {"laquo", U'\u00AB'}, {"raquo", U'\u00BB'},  {"bull", U'\u2022'},  {"middot", U'\u00B7'},
    {"deg", U'\u00B0'},   {"plusmn", U'\u00B1'}, {"times", U'\u00D7'}, {"divide", U'\u00F7'},
    {"euro", U'\u20AC'},  {"pound", U'\u00A3'},  {"yen", U'\u00A5'},   {"cent", U'\u00A2'},
    {"sect", U'\u00A7'},  {"para", U'\u00B6'},
};

}  // namespace

std::optional<char32_t> DecodeEntity(std::string_view entity) {
  if (entity.size() < 3 || entity.front() != '&' || entity.back() != ';') return std::nullopt;
  const std::string_view body = entity.substr(1, entity.size() - 2);
  if (body[0] != '#') {
    for (const NamedEntity& e : kNamedEntities) {
      if (e.name == body) return e.ch;
    }
    return std::nullopt;
  }
  const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
  const std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  uint32_t value = 0;
  for (char d : digits) {
    uint32_t v;
    if (d >= '0' && d <= '9') {
      v = static_cast<uint32_t>(d - '0');
    } else if (hex && d >= 'a' && d <= 'f') {
      v = static_cast<uint32_t>(d - 'a' + 10);
    } else if (hex && d >= 'A' && d <= 'F') {
      v = static_cast<uint32_t>(d - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * (hex ? 16u : 10u) + v;
  }
  // CommonMark's rule: what names no character is the replacement character.
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return U'\uFFFD';
  return static_cast<char32_t>(value);
}

}  // namespace quire::bind::markdown
