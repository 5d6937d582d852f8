#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace app {

// Strict UTF-8 decode of bytes that may have been cut after `bytes`: an incomplete sequence at the
// very end of a cut prefix is dropped; any other malformed byte gives nullopt.
std::optional<QString> decodeUtf8Prefix(QByteArray bytes, bool cut);

struct BoundedText {
  QString text;
  bool truncated = false;
};

// At most `limit` UTF-16 units, never splitting a surrogate pair, then `marker` when cut.
BoundedText boundedText(const QString& text, qsizetype limit, const QString& marker);

}  // namespace app
