#include <gtest/gtest.h>

#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/messaging/message_golden_test_support.h"
#include "app/core/history/history_messages.h"
#include "common/json_fields.h"

namespace app {
namespace history_messages_test {

using common::Json;

// One stored record as the main window answers it, with its picture.
constexpr const char* kRecord =
    R"({"id":"r1","parentRecordId":null,"kind":"ocr","title":"OCR 识别记录","sourceApp":null,"sourceFileName":null,)"
    R"("note":null,"width":640,"height":480,"byteSize":1234,"ocrStatus":"success","ocrText":"你好",)"
    R"("correctedOcrText":"你好！","sourceText":null,"correctedSourceText":null,"translatedText":null,)"
    R"("correctedTranslationText":null,"sourceLanguage":null,"targetLanguage":null,"effectiveModelId":"ppocr-v4",)"
    R"("effectiveModelVersion":"4.0","fallbackUsed":true,"annotationsJson":null,"colorsJson":null,)"
    R"("moduleStateJson":"{\"zoom\":2}","contentRevision":2,"indexRevision":1,"semanticStatus":"indexed",)"
    R"("lifecycleState":"active","createdAt":1700000000000,"updatedAt":1700000000500,"assets":[{"id":"a1",)"
    R"("recordId":"r1","locationId":"default","role":"original","relativePath":"2023/11/r1/original.png",)"
    R"("sha256":"ab12","byteSize":1234,"path":"/home/u/history/2023/11/r1/original.png"}]})";

std::string pageWith(const std::string& records, const char* cursor) {
  return R"({"records":[)" + records + R"(],"total":)" + (records.empty() ? "0" : "1") + cursor +
         R"(,"semanticReady":true,"unindexedCount":3,"indexProgress":{"phase":"indexing","total":10,"completed":7,)"
         R"("failed":0,"message":null},"message":null})";
}

TEST(HistoryMessages, QueriesAndTheirPagesKeepTheirWire) {
  const std::string firstPage = pageWith(kRecord, R"(,"nextCursorCreatedAt":1700000000000,"nextCursorId":"r1")");
  const std::string lastPage = pageWith("", R"(,"nextCursorCreatedAt":null,"nextCursorId":null)");
  // The page's first query, the agent's colour search, and a later page.
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({"mode":"smart","range":"all","kind":null,"text":"","pageSize":60,"cursorCreatedAt":null,"cursorId":null})",
       firstPage},
      {R"({"mode":"keyword","range":"all","kind":"color","text":"#FF8800","pageSize":60,"cursorCreatedAt":null,)"
       R"("cursorId":null})",
       lastPage},
      {R"({"mode":"time","range":"threeMonths","kind":"translation","text":"发票","pageSize":30,)"
       R"("cursorCreatedAt":1700000000000,"cursorId":"r1"})",
       firstPage},
  };
  for (const auto& [query, page] : cases) {
    expectGoldenRoundTrip(kHistoryPageQuery, query, page);
    expectGoldenRoundTrip(kHistorySearch, query, page);
  }
}

TEST(HistoryMessages, ChangesOfTheHistoryKeepTheirWire) {
  expectGoldenRoundTrip(kHistoryDelete, R"({"recordIds":["r1","r2"]})", R"({"deleted":true})");
  expectGoldenRoundTrip(kHistoryDelete, R"({"recordIds":[]})", R"({"deleted":true})");
  expectGoldenRoundTrip(kHistoryClear, "{}", R"({"cleared":true})");
  expectGoldenRoundTrip(kHistorySemanticRebuild, "{}", R"({"started":true})");
  expectGoldenRoundTrip(kHistorySemanticRetry, "{}", R"({"started":true})");
  expectGoldenRoundTrip(kHistorySemanticCancel, "{}", R"({"cancelled":true})");
  expectGoldenRoundTrip(kHistoryChangedNotice, R"({"recordId":"r1","recordRevision":3})", "null");
  expectGoldenRoundTrip(kHistoryChangedNotice, "{}", "null");
}

TEST(HistoryMessages, OpeningsAndSettingsKeepTheirWire) {
  expectGoldenRoundTrip(kHistoryOpen, R"({"recordId":"r1"})", R"({"opened":true,"target":"ocr","recordId":"r1"})");
  expectGoldenRoundTrip(kHistoryOpen, R"({"recordId":" "})",
                        R"({"opened":true,"target":"annotationEditor","recordId":" "})");
  expectGoldenRoundTrip(kHistorySettings, "{}", R"({"opened":true})");
  expectGoldenRoundTrip(kAiChatSettings, "{}", R"({"opened":true})");
  expectGoldenRoundTrip(kAiChatDelete, R"({"id":"conversation-1"})", R"({"deleted":true})");
}

// One stored conversation as the chat store writes it.
constexpr const char* kConversation =
    R"({"id":"c1","title":"新对话","mode":"question","messages":[{"id":"m1","role":"user","content":"你好"}],)"
    R"("contextSummary":null,"contextSummaryThroughMessageId":null,"createdAt":"2026-01-02T03:04:05.006",)"
    R"("updatedAt":"2026-01-02T03:04:05.006"})";

TEST(HistoryMessages, StoredConversationsKeepTheirWire) {
  expectGoldenRoundTrip(kAiChatLoad, "{}", std::string(R"({"conversations":[)") + kConversation + "]}");
  expectGoldenRoundTrip(kAiChatLoad, "{}", R"({"conversations":[]})");
  expectGoldenRoundTrip(kAiChatSave, kConversation, R"({"saved":true})");
}

TEST(HistoryMessages, StoredConversationsAreMovedNotCopied) {
  // The text's buffer arriving where it was is what shows that neither codec copied it.
  const std::string longText(1 << 20, 'x');
  Json reply{{"conversations", Json::array({Json{{"id", "c1"}, {"content", longText}}})}};
  const char* sent = reply["conversations"][0]["content"].get_ref<const std::string&>().data();
  AiChatLoadReply loaded = decodeHalf(kAiChatLoad.reply, std::move(reply));
  EXPECT_EQ(loaded.conversations[0]["content"].get_ref<const std::string&>().data(), sent);
  Json written = encodeHalf(kAiChatLoad.reply, std::move(loaded));
  EXPECT_EQ(written["conversations"][0]["content"].get_ref<const std::string&>().data(), sent);

  AiChatSaveRequest save = decodeHalf(kAiChatSave.request, Json{{"id", "c1"}, {"content", longText}});
  const char* saved = save.conversation["content"].get_ref<const std::string&>().data();
  EXPECT_EQ(encodeHalf(kAiChatSave.request, std::move(save))["content"].get_ref<const std::string&>().data(), saved);
}

TEST(HistoryMessages, AStoredConversationsReplyReadsAsTheStoreGatewayReadIt) {
  // No list gives none; an element that is no map fails the load rather than dropping a conversation.
  for (const char* reply : {"null", "[]", "{}", R"({"conversations":null})", R"({"conversations":{"id":"c1"}})"}) {
    EXPECT_TRUE(decodeHalf(kAiChatLoad.reply, *common::parseJson(reply)).conversations.empty()) << reply;
  }
  try {
    decodeHalf(kAiChatLoad.reply, *common::parseJson(R"({"conversations":[{"id":"c1"},"c2"]})"));
    ADD_FAILURE() << "a conversation that is no map was read";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "aiChat.loadRequested: a stored conversation is not a map");
  }
  // The save's answer is not checked by the window: whatever comes reads without a failure.
  EXPECT_FALSE(kAiChatSave.reply.decode(Json()).saved);
}

// A captured picture as the tools send it.
constexpr const char* kInput =
    R"({"assetId":"capture-1","kind":"screenshot","path":"/tmp/tolvane-1000/capture-1.png","revision":1,"width":640,)"
    R"("height":480,"text":null,"captureEndToEndMs":41.5})";
constexpr const char* kContext = R"({"recordId":"r1","recordRevision":2,"openedFromHistory":true})";

std::string concat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out += part;
  return out;
}

TEST(HistoryMessages, EveryToolsSaveKeepsItsWire) {
  const std::string saved = R"({"saved":true,"history":{"recordId":"r1","recordRevision":3}})";
  const std::vector<std::string> saves{
      // The OCR window: a first save, then an update of its record.
      concat({R"({"kind":"ocr","title":"OCR 识别记录","input":)", kInput,
              R"(,"ocrStatus":"success","ocrText":"你好","correctedOcrText":"你好！","moduleState":{"sessionId":"s1",)"
              R"("zoom":1.25},"operation":"create"})"}),
      concat({R"({"kind":"ocr","title":"OCR 识别记录","input":)", kInput,
              R"(,"ocrStatus":"success","ocrText":"你好","correctedOcrText":"你好","moduleState":{},"history":)", kContext,
              R"(,"operation":"update","expectedRevision":2})"}),
      // The translation window, before a model answered and after a fallback model did.
      R"({"kind":"translation","title":"翻译记录","input":null,"sourceLanguage":"auto","targetLanguage":"zh-Hans",)"
      R"("sourceText":"Hello","correctedSourceText":"Hello","translatedText":"","correctedTranslationText":"",)"
      R"("effectiveModelId":null,"effectiveModelVersion":null,"fallbackUsed":false,"usedFallbackModel":false,)"
      R"("moduleState":{"sourceText":"Hello"},"operation":"create"})",
      concat({R"({"kind":"translation","title":"翻译记录","input":)", kInput,
              R"(,"sourceLanguage":"en","targetLanguage":"zh-Hans","sourceText":"Hello","correctedSourceText":"Hello!",)"
              R"("translatedText":"你好","correctedTranslationText":"你好！","effectiveModelId":"opus-mt-en-zh",)"
              R"("effectiveModelVersion":"1.0","fallbackUsed":true,"usedFallbackModel":true,"moduleState":{},"history":)",
              kContext, R"(,"operation":"update","expectedRevision":2})"}),
      // The annotation editor: an explicit save, and the work kept before a transfer replaces it.
      concat({R"({"kind":"annotation","title":"标注记录","input":)", kInput,
              R"(,"annotationsJson":"[]","moduleState":{"marks":[],"savedRevision":0},"explicitSave":false,)"
              R"("operation":"create"})"}),
      concat({R"({"kind":"annotation","title":"标注记录","input":null,"annotationsJson":"null",)"
              R"("moduleState":{"marks":null,"undoStack":[],"redoStack":[],"savedRevision":4},)"
              R"("preserveBeforeReplace":true,"history":)",
              kContext, R"(,"operation":"update","expectedRevision":2})"}),
      // The colour palette: one record per colour.
      concat({R"({"kind":"color","title":"品牌 · #3366CC","colorsJson":"[{\"id\":\"A\",\"argb\":4281558732}]",)"
              R"("moduleState":{"name":"品牌","samples":[],"pinned":false,"sampling":false,"history":null},)"
              R"("operation":"create"})"}),
  };
  for (const std::string& save : saves) expectGoldenRoundTrip(kHistorySave, save, saved);
  expectGoldenRoundTrip(kHistorySave, saves[0], R"({"saved":true,"history":null})");
}

TEST(HistoryMessages, ASaveReadsAsTheServiceAppliesIt) {
  struct Case {
    const char* payload;
    HistorySaveOperation operation;
    std::optional<std::int64_t> expectedRevision;
    std::optional<QString> modelId;
    bool fallbackGiven, fallbackUsed;
    std::optional<QString> inputPath;
    std::optional<std::int64_t> width;
  };
  const std::vector<Case> cases{
      {R"({"kind":"ocr"})", HistorySaveOperation::create, std::nullopt, std::nullopt, false, false, std::nullopt, std::nullopt},
      {R"({"kind":"ocr","history":{"recordId":"r1","recordRevision":5}})", HistorySaveOperation::update, 5, std::nullopt,
       false, false, std::nullopt, std::nullopt},
      {R"({"kind":"ocr","saveAsCopy":true,"history":{"recordId":"r1"},"expectedRevision":2.9})",
       HistorySaveOperation::copy, 2, std::nullopt, false, false, std::nullopt, std::nullopt},
      // The model members: a text sent wins, else (null or another value) the module state's.
      {R"({"kind":"translation","effectiveModelId":"a","moduleState":{"effectiveModelId":"b","usedFallbackModel":true}})",
       HistorySaveOperation::create, std::nullopt, QStringLiteral("a"), true, true, std::nullopt, std::nullopt},
      {R"({"kind":"translation","effectiveModelId":null,"fallbackUsed":false,"moduleState":{"effectiveModelId":"b",)"
       R"("fallbackUsed":true}})",
       HistorySaveOperation::create, std::nullopt, QStringLiteral("b"), true, false, std::nullopt, std::nullopt},
      {R"({"kind":"translation","effectiveModelId":7,"fallbackUsed":null,"moduleState":[1]})", HistorySaveOperation::create,
       std::nullopt, std::nullopt, true, false, std::nullopt, std::nullopt},
      // A picture map that is no whole input is read for its path and size; an empty path is none.
      {R"({"kind":"annotation","input":{"path":"/p.png","width":20.7}})", HistorySaveOperation::create, std::nullopt,
       std::nullopt, false, false, QStringLiteral("/p.png"), 20},
      {R"({"kind":"annotation","input":{"assetId":"a","kind":"screenshot","path":"/q.png","text":5,"height":3}})",
       HistorySaveOperation::create, std::nullopt, std::nullopt, false, false, QStringLiteral("/q.png"), std::nullopt},
      {R"({"kind":"annotation","input":{"path":""}})", HistorySaveOperation::create, std::nullopt, std::nullopt, false,
       false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const HistorySaveDraft draft = historySaveDraftOf(kHistorySave.request.decode(*common::parseJson(c.payload)));
    EXPECT_EQ(draft.operation, c.operation) << c.payload;
    EXPECT_EQ(draft.expectedRevision, c.expectedRevision) << c.payload;
    EXPECT_EQ(draft.draft.effectiveModelId, c.modelId) << c.payload;
    EXPECT_EQ(draft.fallbackGiven, c.fallbackGiven) << c.payload;
    EXPECT_EQ(draft.draft.fallbackUsed, c.fallbackUsed) << c.payload;
    EXPECT_EQ(draft.inputPath, c.inputPath) << c.payload;
    EXPECT_EQ(draft.draft.width, c.width) << c.payload;
  }
  // Only members sent with a value change a stored record; the title and OCR state have defaults.
  const HistorySaveDraft named = historySaveDraftOf(
      kHistorySave.request.decode(Json{{"kind", "ocr"}, {"ocrText", "x"}, {"sourceApp", nullptr}, {"moduleState", 3}}));
  EXPECT_EQ(named.namedMembers, QSet<QString>{QStringLiteral("ocrText")});
  EXPECT_EQ(named.draft.title, QStringLiteral("未命名历史记录"));
  EXPECT_EQ(named.draft.ocrStatus, QStringLiteral("none"));
  EXPECT_TRUE(named.hasModuleState);
  EXPECT_EQ(named.draft.moduleStateJson, QStringLiteral("{}"));
}

TEST(HistoryMessages, ASaveIsRefusedAsTheServiceRefusedIt) {
  const auto refusal = [](const char* payload) -> std::string {
    try {
      kHistorySave.request.decode(*common::parseJson(payload));
    } catch (const std::exception& e) {
      return e.what();
    }
    return "accepted";
  };
  EXPECT_EQ(refusal("[]"), "History save payload is not a map");
  EXPECT_EQ(refusal(R"({"title":"t"})"), "Invalid history kind: ");
  EXPECT_EQ(refusal(R"({"kind":3})"), "Invalid history kind: 3");
  EXPECT_EQ(refusal(R"({"kind":"ocr","operation":"move"})"), "Invalid history operation: move");
  // The first member of the wrong type is the one named, in the order the service read them.
  const std::string mistyped = refusal(R"({"kind":"ocr","title":1,"operation":2})");
  EXPECT_NE(mistyped.find("operation"), std::string::npos) << mistyped;
  const std::string input = refusal(R"({"kind":"ocr","input":{"path":"/p.png","width":"wide"}})");
  EXPECT_NE(input.find("width"), std::string::npos) << input;
}

TEST(HistoryMessages, DecodingKeepsTheRefusalsTheHandlersMade) {
  // A record to open needs a text id; a blank one is the opener's to refuse.
  for (const char* payload : {R"({})", R"({"recordId":""})", R"({"recordId":7})", R"({"recordId":null})", "[]"}) {
    try {
      kHistoryOpen.request.decode(*common::parseJson(payload));
      ADD_FAILURE() << payload << " was not refused";
    } catch (const ChannelError& e) {
      EXPECT_EQ(e.code(), QStringLiteral("INVALID_HISTORY_RECORD_ID")) << payload;
    }
  }
  EXPECT_THROW(kAiChatDelete.request.decode(Json{{"id", 5}}), common::JsonTypeError);
  // The history window's search without a page is the agent's failure; the page's own query reads it as empty.
  try {
    kHistorySearch.reply.decode(Json());
    ADD_FAILURE() << "a search without a page was not refused";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "历史窗口未返回搜索结果");
  }
  EXPECT_TRUE(kHistoryPageQuery.reply.decode(Json()).records.empty());
  // A notice without a text record id names no record; ids that are no texts are skipped.
  EXPECT_FALSE(kHistoryChangedNotice.request.decode(Json{{"recordId", 4}, {"recordRevision", 2}}).recordId);
  EXPECT_EQ(kHistoryDelete.request.decode(Json{{"recordIds", {"a", 3, nullptr, "b"}}}).recordIds,
            (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_TRUE(kHistoryDelete.request.decode(Json{{"recordIds", "a"}}).recordIds.empty());
}

}  // namespace history_messages_test
}  // namespace app
