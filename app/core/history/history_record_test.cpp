#include <gtest/gtest.h>

#include "app/core/history/history_errors.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/history/history_query.h"
#include "app/core/history/history_record.h"
#include "app/core/history/history_search_entry.h"
#include "app/core/history/history_record_messages.h"

namespace app {
namespace {

using common::Json;

TEST(HistoryRecordJson, DefaultsAndLenientShapes) {
  const auto r = historyRecordFromJson(Json{{"id", "a"}, {"kind", "ocr"}, {"title", "t"}, {"fallbackUsed", 1}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->contentRevision, 1);
  EXPECT_EQ(r->semanticStatus, "pending");
  EXPECT_EQ(r->lifecycleState, "active");
  EXPECT_TRUE(r->fallbackUsed);
  EXPECT_FALSE(historyRecordFromJson(Json{{"id", "a"}, {"kind", "ocr"}, {"title", "t"}, {"fallbackUsed", "true"}})
                   ->fallbackUsed);
  EXPECT_FALSE(historyRecordFromJson(Json{{"id", "a"}, {"kind", "captrue"}, {"title", "t"}}));
  EXPECT_THROW(historyRecordFromJson(Json{{"id", "a"}, {"kind", "ocr"}, {"title", "t"}, {"note", 3}}),
               common::JsonTypeError);
  // Numbers are range-checked before any integer conversion.
  EXPECT_THROW(historyRecordFromJson(Json{{"id", "a"}, {"kind", "ocr"}, {"title", "t"}, {"width", 1e300}}),
               common::JsonTypeError);
}

TEST(HistoryRecordJson, RoundTripAndResultPageDropsBadRecords) {
  HistoryRecord r;
  r.id = "x";
  r.title = "t";
  r.assets.push_back({"as", "x", "loc", HistoryAssetRole::thumbnail, "x/thumbnail-1.png", "ab", 5, "/p"});
  EXPECT_EQ(historyRecordFromJson(historyJson(r)), r);
  const Json page{{"records", Json::array({historyJson(r), Json{{"id", "y"}, {"kind", "nope"}, {"title", "t"}}})}};
  const auto result = historyQueryResultFromJson(page);
  EXPECT_EQ(result.records.size(), 1u);
  EXPECT_EQ(result.total, 1);
  // The journal reader never takes "path"; a missing sha256 reads empty.
  Json asset = historyJson(r.assets[0]);
  asset.erase("sha256");
  const auto journal = historyAssetFromJournalJson(asset);
  ASSERT_TRUE(journal);
  EXPECT_FALSE(journal->path);
  EXPECT_EQ(journal->sha256, "");
}

TEST(HistoryRecordDerived, ColoursSearchableTextAndSummary) {
  HistoryRecord r;
  r.kind = HistoryRecordKind::color;
  r.title = "palette";
  r.colorsJson = R"([{"argb":4293212469},{"hex":"#43a047"},"#80FF0000","zz"])";
  EXPECT_EQ(r.colorArgbValues(), (std::vector<std::uint32_t>{0xFFE53935, 0xFF43A047, 0x80FF0000}));
  EXPECT_EQ(r.summary(), QStringLiteral("3 个颜色"));
  EXPECT_EQ(r.searchableText(), "palette " + *r.colorsJson + " e53935 43a047 ff0000");
  r.colorsJson = "not json";
  EXPECT_TRUE(r.colorArgbValues().empty());
  EXPECT_EQ(r.summary(), QStringLiteral("暂无颜色样本"));
  HistoryRecord t;
  t.kind = HistoryRecordKind::translation;
  t.targetLanguage = "en";
  EXPECT_EQ(t.summary(), QStringLiteral("原文 → en"));
  // Blank fields are left out, the others joined as stored.
  t.title = "  ";
  EXPECT_EQ(t.searchableText(), QString());
  t.note = " padded ";
  EXPECT_EQ(t.searchableText(), " padded ");
  t.ocrText = "\t";
  t.translatedText = "译文";
  EXPECT_EQ(t.searchableText(), " padded  译文");
}

// The entry's text is lower-cased as QString::toLower does it, whatever mix of scripts it holds.
TEST(HistorySearchEntryText, LowerCaseAsQtGivesIt) {
  const char16_t* const texts[] = {
      u"", u"report meeting 2024", u"Report MEETING", u"截图 报告 Ab", u"Ａ全角ＢＣ", u"ΣΑΣ σας",
      u"İstanbul", u"ǄǅǆLJ", u"\U00010400 Deseret", u"ÀÉÎ çà", u"截图 İ ABC", u"ABC\u3000ＸＹ", u"かなカナ 한국어 QR",
  };
  std::vector<QString> originals;
  for (const char16_t* text : texts) originals.push_back(QString::fromUtf16(text));
  // Every character of the blocks taken to have no case.
  QString blocks;
  for (const auto& [first, last] : {std::pair{0x20, 0x7E}, {0x3000, 0x30FF}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}}) {
    for (int c = first; c <= last; ++c) blocks.append(QChar(c));
  }
  originals.push_back(blocks);
  for (const QString& original : originals) {
    SCOPED_TRACE(original.left(40).toStdString());
    const HistorySearchEntry entry =
        HistorySearchEntry::of(QStringLiteral("id"), 0, 1, HistoryRecordKind::ocr, original, {});
    EXPECT_EQ(entry.text, original.toLower());
  }
}

TEST(HistoryQueryJson, ReadingRules) {
  struct Case {
    Json input;
    int pageSize;
  };
  for (const auto& c : std::vector<Case>{{Json{{"pageSize", 0}}, 1}, {Json{{"pageSize", 1000}}, 60},
                                         {Json{{"pageSize", 12.9}}, 12}, {Json::object(), 60}}) {
    EXPECT_EQ(historyQueryFromJson(c.input).pageSize, c.pageSize) << c.input.dump();
  }
  EXPECT_FALSE(historyQueryFromJson(Json{{"kind", "all"}}).kind);
  EXPECT_THROW(historyQueryFromJson(Json{{"cursorId", 3}}), common::JsonTypeError);
  const auto context = historyToolContextFromJson(Json{{"recordId", "r"}, {"recordRevision", 3.9}});
  ASSERT_TRUE(context);
  EXPECT_EQ(context->recordRevision, 3);
  EXPECT_TRUE(context->openedFromHistory);
  EXPECT_EQ(historyJson(HistoryRevisionConflict("r", 3, 4))["actualRevision"], 4);
}

}  // namespace
}  // namespace app
