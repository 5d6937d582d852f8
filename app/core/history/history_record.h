#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "app/core/history/history_enums.h"

namespace app {

// One stored file of a record.
struct HistoryAsset {
  QString id;
  QString recordId;
  QString locationId;
  HistoryAssetRole role = HistoryAssetRole::original;
  QString relativePath;
  QString sha256;
  std::int64_t byteSize = 0;
  std::optional<QString> path;  // absolute path; only on records handed to other windows

  bool operator==(const HistoryAsset&) const = default;
};

// A capture or tool result in the history. Values are copied and changed field by field; id, parent,
// kind, note, size and creation time never change once stored.
struct HistoryRecord {
  QString id;
  std::optional<QString> parentRecordId;
  HistoryRecordKind kind = HistoryRecordKind::capture;
  QString title;
  std::optional<QString> sourceApp;
  std::optional<QString> sourceFileName;
  std::optional<QString> note;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  std::int64_t byteSize = 0;
  QString ocrStatus = QStringLiteral("none");
  std::optional<QString> ocrText;
  std::optional<QString> correctedOcrText;
  std::optional<QString> sourceText;
  std::optional<QString> correctedSourceText;
  std::optional<QString> translatedText;
  std::optional<QString> correctedTranslationText;
  std::optional<QString> sourceLanguage;
  std::optional<QString> targetLanguage;
  std::optional<QString> effectiveModelId;
  std::optional<QString> effectiveModelVersion;
  bool fallbackUsed = false;
  std::optional<QString> annotationsJson;
  std::optional<QString> colorsJson;
  std::optional<QString> moduleStateJson;
  std::int64_t contentRevision = 1;
  std::int64_t indexRevision = 0;
  QString semanticStatus = QStringLiteral("pending");
  QString lifecycleState = QStringLiteral("active");
  std::int64_t createdAt = 0;
  std::int64_t updatedAt = 0;
  std::vector<HistoryAsset> assets;

  bool operator==(const HistoryRecord&) const = default;

  // The text indexed for keyword search.
  QString searchableText() const;
  // ARGB colours read from colorsJson; malformed input gives an empty list.
  std::vector<std::uint32_t> colorArgbValues() const;
  // One line describing the record.
  QString summary() const;

  // The first asset of the role, or nullptr.
  const HistoryAsset* assetWithRole(HistoryAssetRole role) const;
};

// ARGB colours read from a colours JSON list; malformed input gives an empty list.
std::vector<std::uint32_t> colorArgbValuesOf(const std::optional<QString>& colorsJson);

// The searchable fields of a record in the order they join its searchable text.
inline constexpr size_t kSearchableFieldCount = 11;
using HistorySearchableFields = std::array<std::optional<QString>, kSearchableFieldCount>;
// The text indexed for keyword search from those fields (title, source app, source file name, note,
// OCR text and its correction, source text and its correction, translation and its correction, colours
// JSON) and, for a colour record, its colours: the non-blank fields and the colours' RGB codes, joined
// by spaces.
QString searchableTextOf(const HistorySearchableFields& fields, const std::vector<std::uint32_t>* colors);

}  // namespace app
