#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/coded_failure.h"

namespace app::ai {

// The stream was not valid UTF-8.
class AiSseEncodingError : public common::CodedFailure {
 public:
  explicit AiSseEncodingError(const std::string& text)
      : CodedFailure(TextOnly{}, QStringLiteral("AI_SSE_ENCODING"), text) {}
};

// A line or an event outgrew its bound: a stream that never ends a line or an event would
// otherwise grow until memory runs out.
class AiSseLimitError : public common::CodedFailure {
 public:
  explicit AiSseLimitError(const std::string& text) : CodedFailure(TextOnly{}, QStringLiteral("AI_SSE_LIMIT"), text) {}
};

// The data fields of a server-sent event stream, fed in pieces of any size. Lines end at a line
// feed (one carriage return before it is dropped); a line feed never occurs inside a UTF-8
// sequence, so pieces are cut into lines as bytes and the lines a piece completes are checked as
// UTF-8 together. Work is linear in the bytes fed, whatever the size of the pieces.
class AiSseParser {
 public:
  struct Limits {
    std::size_t lineBytes = 4 << 20;
    std::size_t eventBytes = 8 << 20;  // the data lines of one event together
  };
  AiSseParser() = default;
  explicit AiSseParser(Limits limits) : limits_(limits) {}

  // Receives each payload in order; the view is valid only during the call.
  using Sink = std::function<void(std::string_view payload)>;

  // Hands on the payloads the bytes completed. Throws AiSseEncodingError and AiSseLimitError.
  void feed(std::string_view bytes, const Sink& sink);
  // At the end of the bytes: the partial last line and the pending data lines. Throws
  // AiSseEncodingError.
  void finish(const Sink& sink);

  // Lines ended so far, comments included: a stream that ends no line makes no progress.
  std::size_t linesEnded() const { return linesEnded_; }

  // Collecting forms, for tests.
  void feed(std::string_view bytes, std::vector<std::string>& payloads);
  void finish(std::vector<std::string>& payloads);

 private:
  // A line of the piece being fed, or of partial_; `checked` when its UTF-8 was checked already.
  void line(std::string_view text, bool checked, const Sink& sink);
  void dispatch(const Sink& sink);
  // Copies a pending payload that still points into the caller's bytes.
  void keepPending();
  void checkLine(std::size_t bytes) const;

  Limits limits_;

  std::string partial_;  // the bytes of a line that has not ended yet
  std::string pending_;  // data lines of the current event joined by line feeds
  // An event's only data line is handed on from the caller's bytes without a copy while they last.
  std::string_view pendingView_;
  bool pendingInView_ = false;
  bool hasPending_ = false;
  std::size_t linesEnded_ = 0;
};

}  // namespace app::ai
