#include "app/core/chat/session/ai_token_tally.h"

#include <algorithm>

namespace app {
namespace {

// Shorter texts are read afresh; a few long ones are remembered (the replies in view and the one
// that streams).
constexpr qsizetype kRememberedUnits = 4096;
constexpr std::size_t kRemembered = 8;

}  // namespace

std::int64_t AiTokenTally::tokens(const QString& text) {
  if (text.size() < kRememberedUnits) return estimateTokens(text);
  const auto same = std::find_if(known_.begin(), known_.end(), [&](const Known& known) {
    return known.text.constData() == text.constData() && known.text.size() == text.size();
  });
  if (same != known_.end()) {
    std::rotate(known_.begin(), same, same + 1);
    return known_.front().counts.tokens();
  }
  // A text that goes on from one counted before: only what follows it is read. A surrogate pair
  // across the end of the old text would be counted as two code points, so such an end is read again.
  const auto grown = std::find_if(known_.begin(), known_.end(), [&](const Known& known) {
    const qsizetype size = known.text.size();
    return size < text.size() && !known.text.back().isHighSurrogate() && QStringView(text).left(size) == known.text;
  });
  Known counted{text, {}};
  if (grown != known_.end()) {
    counted.counts = grown->counts + countTokenUnits(QStringView(text).mid(grown->text.size()));
    known_.erase(grown);
  } else {
    counted.counts = countTokenUnits(text);
  }
  known_.insert(known_.begin(), std::move(counted));
  if (known_.size() > kRemembered) known_.pop_back();
  return known_.front().counts.tokens();
}

}  // namespace app
