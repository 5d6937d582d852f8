#pragma once

#include <cstdint>
#include <memory>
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

// Search entries handed out without copying them: each points into storage that `owner` keeps alive
// and that nobody changes while it is shared.
class HistorySearchEntries {
 public:
  HistorySearchEntries() = default;
  HistorySearchEntries(std::shared_ptr<const void> owner, std::vector<const HistorySearchEntry*> entries)
      : owner_(std::move(owner)), entries_(std::move(entries)) {}
  // Entries of their own.
  explicit HistorySearchEntries(std::vector<HistorySearchEntry> entries);

  size_t size() const { return entries_.size(); }
  const HistorySearchEntry& operator[](size_t i) const { return *entries_[i]; }

 private:
  std::shared_ptr<const void> owner_;
  std::vector<const HistorySearchEntry*> entries_;
};

}  // namespace app
