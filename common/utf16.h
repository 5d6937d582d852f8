#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace common {

// Length in UTF-16 code units (what the application's limits count).
qsizetype utf16Length(const QString& text);

// The longest prefix of at most maxUnits code units that does not end inside a surrogate pair.
// A negative maxUnits counts as 0.
QString cutUtf16(const QString& text, qsizetype maxUnits);

// Decodes UTF-8, refusing malformed input: invalid or truncated sequences, overlong forms,
// encoded surrogates and code points above U+10FFFF give nullopt. A BOM is kept as U+FEFF.
std::optional<QString> decodeUtf8Strict(QByteArrayView bytes);

// UTF-8 bytes of text; a lone surrogate is written as U+FFFD.
QByteArray encodeUtf8(const QString& text);

}  // namespace common
