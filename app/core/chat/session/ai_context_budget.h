#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/core/ai/gateway/ai_gateway_types.h"

namespace app {

// Estimated tokens of a text: one per code point from U+3400 to U+9FFF, and a quarter token
// (rounded up over the whole text) for every other code point. No tokenizer is involved.
std::int64_t estimateTokens(const QString& text);

// What that estimate counts of a text; the counts of two texts add up to those of the two joined
// (unless a surrogate pair lies across the join).
struct AiTokenCounts {
  std::int64_t codePoints = 0;
  std::int64_t han = 0;
  std::int64_t tokens() const { return han + (codePoints - han + 3) / 4; }
  AiTokenCounts operator+(const AiTokenCounts& more) const { return {codePoints + more.codePoints, han + more.han}; }
};
AiTokenCounts countTokenUnits(QStringView text);

// 31-bit FNV-1a over the code points of a text.
std::int64_t contextFingerprint(const QString& text);

// Tells whether a context changed since a reply was produced from it.
QString contextSignature(const QString& summary, const std::vector<ai::AiGatewayMessage>& messages);

// The fixed costs of one context beside its messages.
inline constexpr std::int64_t kContextOverheadTokens = 6;
inline constexpr std::int64_t kTokensPerMessage = 4;
inline constexpr std::int64_t kTokensPerAttachment = 256;
inline constexpr std::int64_t kContextWindowWithoutModel = 1000000;

// One message's share: its content, 256 per attachment and 4 of framing (reasoning and tool calls
// are not counted).
std::int64_t messageTokens(const ai::AiGatewayMessage& message);
// The same, its content's estimate given.
std::int64_t messageTokens(const ai::AiGatewayMessage& message, std::int64_t contentTokens);

// The fixed part (system prompt without summary, the summary, overhead) and each message's share,
// each estimated once; sums over any run of messages follow from them without estimating again.
class AiContextEstimate {
 public:
  AiContextEstimate(std::int64_t fixedTokens, const std::vector<ai::AiGatewayMessage>& messages);

  std::int64_t total() const { return fixedTokens_ + suffix_.front(); }
  // The estimate of the messages from `first` to the end, with the fixed part.
  std::int64_t fromMessage(std::size_t first) const { return fixedTokens_ + suffix_[first]; }
  std::size_t size() const { return suffix_.size() - 1; }

  // How many of the oldest messages to leave out so that the rest fits in `budget`; one message
  // is always kept, whatever its size.
  std::size_t oldestToDrop(std::int64_t budget) const;

 private:
  std::int64_t fixedTokens_;
  std::vector<std::int64_t> suffix_;  // suffix_[i]: the messages from i to the end; suffix_[size] = 0
};

// round(window × fraction), halves away from zero.
std::int64_t contextShare(std::int64_t window, double fraction);

// The compaction cut point: advancing from the oldest message, a user message and the assistant
// reply after it are passed together, never past `userIndex`, until the messages from the cut on
// fit in `target`. 0 when nothing can be cut.
std::size_t compactionCutPoint(const std::vector<ai::AiGatewayMessage>& messages, const AiContextEstimate& estimate,
                               std::size_t userIndex, std::int64_t target);

}  // namespace app
