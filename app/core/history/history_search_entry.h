#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "app/core/history/history_enums.h"

namespace app {

struct HistoryRecord;

// What the smart query scores of one record. The record tally keeps one per record, so that a
// query ranks from memory and reads only its page's records.
struct HistorySearchEntry {
  QString id;
  std::int64_t createdAt = 0;
  std::int64_t contentRevision = 1;
  QString text;                       // the searchable text, lower-cased
  bool scorable = false;              // has searchable text and is not a colour record
  std::vector<std::uint32_t> colors;  // ARGB values of a colour record; empty for other kinds

  static HistorySearchEntry of(const HistoryRecord& record);
  // The same from a record's parts: its searchable text (as HistoryRecord::searchableText gives it),
  // and its colours for a colour record.
  static HistorySearchEntry of(QString id, std::int64_t createdAt, std::int64_t contentRevision, HistoryRecordKind kind,
                               QString searchable, std::vector<std::uint32_t> colors);
};

}  // namespace app
