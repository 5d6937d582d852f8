#include "app/core/chat/session/ai_approval_message.h"

#include <QStringList>

namespace app {

namespace {

bool needsEscape(char32_t c) {
  // Controls, line and paragraph separators, and invisible formatting (bidirectional overrides,
  // zero-width characters) could make one value look like several lines or other arguments.
  return c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || QChar::category(c) == QChar::Other_Format ||
         QChar::category(c) == QChar::Separator_Line || QChar::category(c) == QChar::Separator_Paragraph;
}

QString quoted(const QString& text) {
  QString shown = text;
  QString suffix;
  if (shown.size() > kApprovalValueLimit) {
    shown.truncate(kApprovalValueLimit);
    if (shown.back().isHighSurrogate()) shown.chop(1);
    suffix = QStringLiteral("…（共 %1 个字符）").arg(text.size());
  }
  QString out = QStringLiteral("\"");
  for (const char32_t c : shown.toUcs4()) {
    if (c == u'"' || c == u'\\') {
      out += u'\\';
      out += QChar(c);
    } else if (c == u'\n') {
      out += QStringLiteral("\\n");
    } else if (c == u'\t') {
      out += QStringLiteral("\\t");
    } else if (c == u'\r') {
      out += QStringLiteral("\\r");
    } else if (needsEscape(c)) {
      out += QStringLiteral("\\u%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'));
    } else {
      out += QString::fromUcs4(&c, 1);
    }
  }
  return out + u'"' + suffix;
}

QString valueText(const common::Json& value) {
  if (value.is_string()) return quoted(QString::fromStdString(value.get<std::string>()));
  if (value.is_object()) {
    QStringList entries;
    for (const auto& [key, member] : value.items())
      entries.append(quoted(QString::fromStdString(key)) + QStringLiteral(": ") + valueText(member));
    return u'{' + entries.join(QStringLiteral(", ")) + u'}';
  }
  if (value.is_array()) {
    QStringList items;
    for (const common::Json& item : value) items.append(valueText(item));
    return u'[' + items.join(QStringLiteral(", ")) + u']';
  }
  // null, booleans and numbers: their JSON form (a number written with a fraction keeps one).
  return QString::fromStdString(common::writeJson(value));
}

}  // namespace

QString approvalArgumentsText(const common::Json& arguments) { return valueText(arguments); }

QString approvalMessage(const AiAgentToolCall& call, const AiAgentToolDefinition& definition) {
  return QStringLiteral("工具：") + quoted(definition.name.isEmpty() ? call.name : definition.name) + u'\n' +
         definition.description + QStringLiteral("\n\n参数：") + approvalArgumentsText(call.arguments);
}

}  // namespace app
