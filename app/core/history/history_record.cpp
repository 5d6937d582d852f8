#include "app/core/history/history_record.h"

#include "app/core/history/history_record_messages.h"
#include "common/json.h"

namespace app {

namespace {

using common::Json;

bool blank(const std::optional<QString>& text) { return !text || QStringView(*text).trimmed().isEmpty(); }

}  // namespace

QString HistoryRecord::searchableText() const {
  const std::vector<std::uint32_t> colors = kind == HistoryRecordKind::color ? colorArgbValues() : std::vector<std::uint32_t>{};
  return searchableTextOf({title, sourceApp, sourceFileName, note, ocrText, correctedOcrText, sourceText,
                           correctedSourceText, translatedText, correctedTranslationText, colorsJson},
                          kind == HistoryRecordKind::color ? &colors : nullptr);
}

QString searchableTextOf(const HistorySearchableFields& fields, const std::vector<std::uint32_t>* colors) {
  QString hex;
  if (colors) {
    for (std::uint32_t argb : *colors) {
      if (!hex.isEmpty()) hex += QLatin1Char(' ');
      hex += QStringLiteral("%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
    }
  }
  std::array<const QString*, kSearchableFieldCount + 1> parts{};
  size_t count = 0;
  qsizetype length = 0;
  for (const auto& field : fields) {
    if (blank(field)) continue;
    parts[count++] = &*field;
    length += field->size() + 1;
  }
  if (!hex.isEmpty()) {
    parts[count++] = &hex;
    length += hex.size() + 1;
  }
  if (count == 0) return {};
  if (count == 1) return *parts[0];  // shared, not copied
  // Sized once: the join of many records' texts should not grow each one step by step.
  QString text;
  text.reserve(length);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += QLatin1Char(' ');
    text += *parts[i];
  }
  return text;
}

std::vector<std::uint32_t> HistoryRecord::colorArgbValues() const { return colorArgbValuesOf(colorsJson); }

std::vector<std::uint32_t> colorArgbValuesOf(const std::optional<QString>& colorsJson) {
  if (!colorsJson || colorsJson->isEmpty()) return {};
  const auto parsed = common::parseJson(colorsJson->toStdString());
  if (!parsed || !parsed->is_array()) return {};
  std::vector<std::uint32_t> values;
  for (const auto& element : *parsed) {
    if (auto argb = colorArgbOf(element)) values.push_back(*argb);
  }
  return values;
}

QString HistoryRecord::summary() const {
  switch (kind) {
    case HistoryRecordKind::capture:
      return blank(ocrText) && blank(correctedOcrText) ? QStringLiteral("未识别文字") : QStringLiteral("已识别文字");
    case HistoryRecordKind::ocr:
      return blank(correctedOcrText) ? QStringLiteral("识别文字") : QStringLiteral("识别文字 · 已校正");
    case HistoryRecordKind::translation:
      return sourceLanguage.value_or(QStringLiteral("原文")) + QStringLiteral(" → ") +
             targetLanguage.value_or(QStringLiteral("译文"));
    case HistoryRecordKind::annotation:
      return QStringLiteral("可编辑标注对象");
    case HistoryRecordKind::color: {
      const auto count = colorArgbValues().size();
      return count == 0 ? QStringLiteral("暂无颜色样本") : QString::number(count) + QStringLiteral(" 个颜色");
    }
  }
  return {};
}

const HistoryAsset* HistoryRecord::assetWithRole(HistoryAssetRole role) const {
  for (const auto& asset : assets) {
    if (asset.role == role) return &asset;
  }
  return nullptr;
}

}  // namespace app
