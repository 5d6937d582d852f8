#include "app/core/history/history_search_entry.h"

#include "app/core/history/history_record.h"

namespace app {

HistorySearchEntry HistorySearchEntry::of(const HistoryRecord& record) {
  return of(record.id, record.createdAt, record.contentRevision, record.kind, record.searchableText(),
            record.kind == HistoryRecordKind::color ? record.colorArgbValues() : std::vector<std::uint32_t>{});
}

HistorySearchEntry HistorySearchEntry::of(QString id, std::int64_t createdAt, std::int64_t contentRevision,
                                          HistoryRecordKind kind, QString searchable, std::vector<std::uint32_t> colors) {
  HistorySearchEntry entry;
  entry.id = std::move(id);
  entry.createdAt = createdAt;
  entry.contentRevision = contentRevision;
  entry.scorable = kind != HistoryRecordKind::color && !QStringView(searchable).trimmed().isEmpty();
  entry.text = std::move(searchable).toLower();
  entry.colors = std::move(colors);
  return entry;
}

HistorySearchEntries::HistorySearchEntries(std::vector<HistorySearchEntry> entries) {
  auto owned = std::make_shared<const std::vector<HistorySearchEntry>>(std::move(entries));
  entries_.reserve(owned->size());
  for (const HistorySearchEntry& entry : *owned) entries_.push_back(&entry);
  owner_ = std::move(owned);
}

}  // namespace app
