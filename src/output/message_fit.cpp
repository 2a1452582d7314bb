/*
 * Builds message texts for one row: errno words come from the caller's table first, then from
 * strerror, and a long subject is shortened from its front.
 */
#include "output/message_fit.h"

#include <cctype>
#include <cstring>

namespace quire::output {

std::string FitMessage(std::string_view head, std::string_view subject, std::string_view tail) {
  constexpr std::string_view kCut = "...";
  const std::size_t fixed = head.size() + tail.size();
  const std::size_t room = fixed < kMessageRoom ? kMessageRoom - fixed : 0;
  std::string message(head);
  if (subject.size() > room) {
    message += kCut;
    // With room 10 and a 14-byte subject, kept is 7, so the mark and the last 7 bytes fill the
    // room. The test keeps the unsigned subtraction from wrapping when room is under 3.
    const std::size_t kept = room > kCut.size() ? room - kCut.size() : 0;
    subject = subject.substr(subject.size() - kept);
  }
  message += subject;
  message += tail;
  return message;
}

std::string SystemErrorText(int error_number) {
  std::string text = std::strerror(error_number);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

std::string ErrorText(int error_number, std::span<const ErrorWords> words) {
  for (const ErrorWords& w : words) {
    if (w.error_number == error_number) return std::string(w.text);
  }
  return SystemErrorText(error_number);
}

}  // namespace quire::output
