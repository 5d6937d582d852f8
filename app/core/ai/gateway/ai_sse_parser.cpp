#include "app/core/ai/gateway/ai_sse_parser.h"

#include <cstring>
#include <string>

#include "common/utf8_validation.h"

namespace app::ai {

void AiSseParser::feed(std::string_view bytes, const Sink& sink) {
  const auto cut = [](std::string_view text) {
    return !text.empty() && text.back() == '\r' ? text.substr(0, text.size() - 1) : text;
  };
  const void* first = std::memchr(bytes.data(), '\n', bytes.size());
  if (!first) {
    checkLine(partial_.size() + bytes.size());
    partial_.append(bytes);
    return;
  }
  std::size_t lf = static_cast<const char*>(first) - bytes.data();
  if (!partial_.empty()) {
    checkLine(partial_.size() + lf);
    partial_.append(bytes.substr(0, lf));
    line(cut(partial_), false, sink);
    partial_.clear();
    bytes.remove_prefix(lf + 1);
    if (bytes.empty()) return;
  }
  // Whole lines are read in place and checked in one pass; only the unfinished last line is kept.
  const std::size_t end = bytes.rfind('\n');
  const std::string_view complete = end == std::string_view::npos ? std::string_view() : bytes.substr(0, end + 1);
  // On a bad byte each line is checked again, so that the events before it are still handed on.
  const bool checked = common::isValidUtf8(complete);
  for (std::string_view rest = complete; !rest.empty();) {
    lf = static_cast<const char*>(std::memchr(rest.data(), '\n', rest.size())) - rest.data();
    checkLine(lf);
    line(cut(rest.substr(0, lf)), checked, sink);
    rest.remove_prefix(lf + 1);
  }
  keepPending();
  checkLine(bytes.size() - complete.size());
  partial_.assign(bytes.substr(complete.size()));
}

void AiSseParser::checkLine(std::size_t bytes) const {
  if (bytes > limits_.lineBytes)
    throw AiSseLimitError("an event-stream line is longer than " + std::to_string(limits_.lineBytes) + " bytes");
}

void AiSseParser::finish(const Sink& sink) {
  if (!partial_.empty()) {
    std::string_view text(partial_);
    if (text.back() == '\r') text.remove_suffix(1);
    line(text, false, sink);
    partial_.clear();
  }
  if (hasPending_) dispatch(sink);
}

void AiSseParser::feed(std::string_view bytes, std::vector<std::string>& payloads) {
  feed(bytes, [&payloads](std::string_view payload) { payloads.emplace_back(payload); });
}

void AiSseParser::finish(std::vector<std::string>& payloads) {
  finish([&payloads](std::string_view payload) { payloads.emplace_back(payload); });
}

void AiSseParser::keepPending() {
  if (!pendingInView_) return;
  pending_.assign(pendingView_);
  pendingInView_ = false;
}

void AiSseParser::dispatch(const Sink& sink) {
  hasPending_ = false;
  if (pendingInView_) {
    pendingInView_ = false;
    sink(pendingView_);
    return;
  }
  sink(pending_);
  pending_.clear();  // keeps its capacity for the next event
}

void AiSseParser::line(std::string_view text, bool checked, const Sink& sink) {
  ++linesEnded_;
  if (!checked && !common::isValidUtf8(text)) {
    keepPending();
    throw AiSseEncodingError("the event stream is not valid UTF-8");
  }
  if (text.empty()) {
    if (hasPending_) dispatch(sink);
    return;
  }
  if (text.front() == ':' || text.substr(0, 5) != "data:") return;
  text.remove_prefix(5);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\f' || text.front() == '\v'))
    text.remove_prefix(1);
  const std::size_t pendingBytes = pendingInView_ ? pendingView_.size() : pending_.size();
  if (hasPending_ && pendingBytes + 1 + text.size() > limits_.eventBytes) {
    keepPending();
    throw AiSseLimitError("an event's data lines are longer than " + std::to_string(limits_.eventBytes) + " bytes");
  }
  if (!hasPending_ && checked) {
    pendingView_ = text;
    pendingInView_ = true;
  } else {
    keepPending();
    if (hasPending_) pending_.push_back('\n');
    pending_.append(text);
  }
  hasPending_ = true;
}

}  // namespace app::ai
