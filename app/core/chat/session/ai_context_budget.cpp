#include "app/core/chat/session/ai_context_budget.h"

#include <QStringList>

#include <cmath>

namespace app {

namespace {

// The code points of `text` in order, as toUcs4() gives them (a lone surrogate as U+FFFD), without
// its copy: a reply of megabytes is counted on every change of the chat's state.
template <typename Visit>
void forEachCodePoint(QStringView text, Visit visit) {
  const QChar* at = text.constData();
  const QChar* const end = at + text.size();
  while (at < end) {
    const QChar unit = *at++;
    if (!unit.isSurrogate()) {
      visit(char32_t(unit.unicode()));
    } else if (unit.isHighSurrogate() && at < end && at->isLowSurrogate()) {
      visit(QChar::surrogateToUcs4(unit, *at++));
    } else {
      visit(char32_t(0xFFFD));
    }
  }
}

}  // namespace

AiTokenCounts countTokenUnits(QStringView text) {
  AiTokenCounts counts;
  forEachCodePoint(text, [&](char32_t codePoint) {
    ++counts.codePoints;
    if (codePoint >= 0x3400 && codePoint <= 0x9FFF) ++counts.han;
  });
  return counts;
}

std::int64_t estimateTokens(const QString& text) { return countTokenUnits(text).tokens(); }

std::int64_t contextFingerprint(const QString& text) {
  std::uint32_t hash = 2166136261u;
  forEachCodePoint(text, [&](char32_t codePoint) {
    hash = (hash ^ static_cast<std::uint32_t>(codePoint)) * 16777619u;
    hash &= 0x7FFFFFFFu;
  });
  return hash;
}

QString contextSignature(const QString& summary, const std::vector<ai::AiGatewayMessage>& messages) {
  QStringList parts{QStringLiteral("summary:%1").arg(contextFingerprint(summary))};
  for (const auto& message : messages) {
    QStringList attachments;
    for (const auto& attachment : message.attachments) {
      const QString source = attachment.text ? *attachment.text : attachment.path;
      attachments << QStringLiteral("%1:%2:%3")
                         .arg(toolInputKindName(attachment.kind))
                         .arg(attachment.revision)
                         .arg(contextFingerprint(source));
    }
    parts << QStringLiteral("%1:%2:%3:%4")
                 .arg(message.role)
                 .arg(message.content.size())
                 .arg(contextFingerprint(message.content))
                 .arg(attachments.join(QLatin1Char(',')));
  }
  return parts.join(QLatin1Char('|'));
}

std::int64_t messageTokens(const ai::AiGatewayMessage& message) { return messageTokens(message, estimateTokens(message.content)); }

std::int64_t messageTokens(const ai::AiGatewayMessage& message, std::int64_t contentTokens) {
  return contentTokens + kTokensPerAttachment * static_cast<std::int64_t>(message.attachments.size()) + kTokensPerMessage;
}

AiContextEstimate::AiContextEstimate(std::int64_t fixedTokens, const std::vector<ai::AiGatewayMessage>& messages)
    : fixedTokens_(fixedTokens), suffix_(messages.size() + 1, 0) {
  for (std::size_t i = messages.size(); i-- > 0;) suffix_[i] = suffix_[i + 1] + messageTokens(messages[i]);
}

std::size_t AiContextEstimate::oldestToDrop(std::int64_t budget) const {
  std::size_t dropped = 0;
  while (size() - dropped >= 2 && fromMessage(dropped) > budget) ++dropped;
  return dropped;
}

std::int64_t contextShare(std::int64_t window, double fraction) {
  return static_cast<std::int64_t>(std::round(static_cast<double>(window) * fraction));
}

std::size_t compactionCutPoint(const std::vector<ai::AiGatewayMessage>& messages, const AiContextEstimate& estimate,
                               std::size_t userIndex, std::int64_t target) {
  std::size_t cut = 0;
  while (cut < userIndex) {
    if (estimate.fromMessage(cut) <= target) break;
    const bool pair = messages[cut].role == QLatin1String("user") && cut + 1 < userIndex &&
                      messages[cut + 1].role == QLatin1String("assistant");
    cut = std::min(cut + (pair ? 2 : 1), userIndex);
  }
  return cut;
}

}  // namespace app
