#include "app/core/history/history_search_entry.h"

#include "app/core/history/history_record.h"

namespace app {
namespace {

// Characters that are their own lower case for certain: ASCII other than A-Z, and the CJK symbol, kana,
// ideograph and Hangul blocks, which have no case. Most searchable text holds only these.
bool caseless(char16_t c) {
  return (c < 0x80 && (c < u'A' || c > u'Z')) || (c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xAC00 && c <= 0xD7A3);
}

// What QString::toLower gives. A-Z are lowered in place, and Qt's conversion, which looks every
// character up in its tables, runs only for text with other characters.
QString lowered(QString text) {
  if (text.isEmpty()) return text;
  char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
  for (char16_t* c = begin; c != begin + text.size(); ++c) {
    if (*c >= u'A' && *c <= u'Z') {
      *c = static_cast<char16_t>(*c + (u'a' - u'A'));
    } else if (!caseless(*c)) {
      return std::move(text).toLower();  // the A-Z lowered already are lower case to it too
    }
  }
  return text;
}

}  // namespace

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
  entry.text = lowered(std::move(searchable));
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
