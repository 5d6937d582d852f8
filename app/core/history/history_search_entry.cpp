#include "app/core/history/history_search_entry.h"

#include "app/core/history/history_record.h"

namespace app {

HistorySearchEntry HistorySearchEntry::of(const HistoryRecord& record) {
  HistorySearchEntry entry;
  entry.id = record.id;
  entry.createdAt = record.createdAt;
  entry.contentRevision = record.contentRevision;
  const QString searchable = record.searchableText();
  entry.scorable = record.kind != HistoryRecordKind::color && !searchable.trimmed().isEmpty();
  entry.text = searchable.toLower();
  if (record.kind == HistoryRecordKind::color) entry.colors = record.colorArgbValues();
  return entry;
}

}  // namespace app
