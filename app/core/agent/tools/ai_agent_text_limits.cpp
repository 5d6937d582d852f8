#include "app/core/agent/tools/ai_agent_text_limits.h"

#include "common/utf16.h"

namespace app {

std::optional<QString> decodeUtf8Prefix(QByteArray bytes, bool cut) {
  if (cut) {
    // Step back over at most three continuation bytes to the lead of the last sequence.
    qsizetype lead = bytes.size() - 1;
    while (lead >= 0 && lead >= bytes.size() - 4 && (static_cast<unsigned char>(bytes[lead]) & 0xC0) == 0x80) --lead;
    if (lead >= 0) {
      const auto first = static_cast<unsigned char>(bytes[lead]);
      const qsizetype length = first < 0x80 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
      if (bytes.size() - lead < length) bytes.truncate(lead);
    }
  }
  return common::decodeUtf8Strict(bytes);
}

BoundedText boundedText(const QString& text, qsizetype limit, const QString& marker) {
  if (common::utf16Length(text) <= limit) return {text, false};
  return {common::cutUtf16(text, limit) + marker, true};
}

}  // namespace app
