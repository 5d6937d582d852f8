#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace app::ai {

// The stream was not valid UTF-8.
class AiSseEncodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The data fields of a server-sent event stream, fed in pieces of any size. Lines end at a line
// feed (one carriage return before it is dropped); a line feed never occurs inside a UTF-8
// sequence, so pieces are cut into lines as bytes and each line is checked as UTF-8 as a whole.
// Work is linear in the bytes fed, whatever the size of the pieces.
class AiSseParser {
 public:
  // Receives each payload in order; the view is valid only during the call.
  using Sink = std::function<void(std::string_view payload)>;

  // Hands on the payloads the bytes completed. Throws AiSseEncodingError.
  void feed(std::string_view bytes, const Sink& sink);
  // At the end of the bytes: the partial last line and the pending data lines. Throws
  // AiSseEncodingError.
  void finish(const Sink& sink);

  // Collecting forms, for tests.
  void feed(std::string_view bytes, std::vector<std::string>& payloads);
  void finish(std::vector<std::string>& payloads);

 private:
  void line(std::string_view text, const Sink& sink);
  void dispatch(const Sink& sink);

  std::string partial_;  // the bytes of a line that has not ended yet
  std::string pending_;  // data lines of the current event joined by line feeds
  bool hasPending_ = false;
};

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points above
// U+10FFFF).
bool isValidUtf8(std::string_view bytes);

}  // namespace app::ai
