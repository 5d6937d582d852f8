#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <tuple>

#include "app/core/chat/store/ai_chat_contract_failure.h"
#include "app/core/chat/store/ai_chat_history_store.h"
#include "app/core/chat/store/chat_date_time.h"
#include "app/core/history/history_database.h"

namespace app {
namespace {

using common::Json;

class ChatStoreFixture : public ::testing::Test {
 protected:
  void SetUp() override { database.initialize(); }

  static Json message(const char* id, Json attachments = Json::array()) {
    return Json{{"id", id}, {"role", "user"}, {"content", "hi"}, {"status", "complete"}, {"attachments", attachments}};
  }
  static Json conversation(const char* id, Json messages) {
    return Json{{"id", id}, {"title", "t"}, {"mode", "question"}, {"messages", std::move(messages)},
                {"createdAt", "2026-03-01T09:15:02.345"}, {"updatedAt", "2026-03-01T09:15:02.345"}};
  }
  QString source(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  static Json image(const QString& path) { return Json{{"assetId", "a"}, {"kind", "screenshot"}, {"path", path.toStdString()}}; }
  int managedFileCount() const { return QDir(dir.filePath("root/files")).entryList(QDir::Files).size(); }
  std::int64_t storedCount(const char* table) {
    const std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
    auto stmt = database.connection().prepare(sql.c_str());
    stmt.step();
    return std::get<std::int64_t>(stmt.value(0));
  }

  QTemporaryDir dir;
  common::ManualClock clock{1'772'400'000'000'000};
  HistoryDatabase database{dir.filePath("history.db")};
  AiChatHistoryStore store{database, AiAttachmentStore(dir.filePath("root")), clock};
};

TEST_F(ChatStoreFixture, RefusesBadConversationsBeforeWritingAnything) {
  Json noContent = message("m1");
  noContent.erase("content");
  Json blankId = message(" ");
  const std::pair<Json, const char*> cases[] = {
      {conversation("c1", Json::array({message("m1"), message("m1")})), "消息 ID 重复：m1"},
      {conversation("c1", Json::array({noContent})), "消息 role/content 类型错误"},
      {conversation("c1", Json::array({blankId})), "消息 ID 不能为空"},
      {conversation("c1", "none"), "会话消息必须是数组"},
      {conversation(" ", Json::array()), "会话 ID、标题和模式必须是非空字符串"},
      {Json{{"id", "c"}, {"title", 1}, {"mode", "work"}, {"messages", Json::array()}}, "会话 ID、标题和模式必须是非空字符串"},
  };
  for (const auto& [input, text] : cases) {
    try {
      store.saveConversation(input);
      ADD_FAILURE() << "accepted " << input.dump();
    } catch (const AiChatContractFailure& failure) {
      EXPECT_EQ(failure.message(), QString::fromUtf8(text));
      EXPECT_EQ(std::string(failure.what()), "AiChatContractFailure: " + std::string(text));
    }
  }
  EXPECT_EQ(storedCount("ai_conversations"), 0);
  EXPECT_THROW(store.deleteConversation("  "), AiChatContractFailure);
}

TEST_F(ChatStoreFixture, KeepsTheStoredPartOfAConversation) {
  Json first = message("m1");
  first["kind"] = "contextNotice";
  first["toolCalls"] = Json::array({Json{{"id", "c"}, {"name", "n"}, {"arguments", Json::object()}}});
  first["content"] = "";
  first["historyColors"] = Json::array({Json{{"recordId", "r"}, {"title", "t"}, {"argb", 1}}});
  first["createdAt"] = "2026-03-01T09:15:02.345";
  Json second = message("m2");
  second["createdAt"] = "not a date";
  Json input = conversation("c1", Json::array({first, second}));
  input["title"] = "";
  input["contextSummary"] = "summary";
  store.saveConversation(input);

  input["createdAt"] = "2027-01-01T00:00:00.000";
  input["messages"] = Json::array({first, second});
  store.saveConversation(input);  // saved again: the first creation time stays

  const auto loaded = store.loadConversations();
  ASSERT_EQ(loaded.size(), 1u);
  const Json& c = loaded[0];
  EXPECT_EQ(c["title"], "");
  EXPECT_EQ(c["createdAt"], "2026-03-01T09:15:02.345");
  EXPECT_FALSE(c.contains("contextSummary"));
  ASSERT_EQ(c["messages"].size(), 2u);
  const Json& m = c["messages"][0];
  EXPECT_EQ(m["content"], "");
  EXPECT_FALSE(m.contains("kind"));
  EXPECT_FALSE(m.contains("toolCalls"));
  EXPECT_EQ(m["createdAt"], "2026-03-01T09:15:02.345");
  EXPECT_EQ(m["historyColors"], first["historyColors"]);
  EXPECT_EQ(m["sourceAttachmentCount"], 0);
  EXPECT_EQ(c["messages"][1]["createdAt"], ChatDateTime::fromMillis(clock.wallMillis()).toText().toStdString());
  EXPECT_EQ(storedCount("ai_messages"), 2);
}

TEST_F(ChatStoreFixture, CopiesAttachmentsAndRemovesFilesNoMessageNames) {
  const QString shared = source("shared.png", "shared");
  store.saveConversation(conversation("c1", Json::array({message("m1", Json::array({image(shared), image(source("own.png", "own"))}))})));
  store.saveConversation(conversation("c2", Json::array({message("m2", Json::array({image(shared)}))})));
  // The same bytes under another extension are their own file and survive as long as named.
  store.saveConversation(conversation("c3", Json::array({message("m3", Json::array({image(source("shared.jpg", "shared"))}))})));
  EXPECT_EQ(managedFileCount(), 3);
  const auto loaded = store.loadConversations();
  for (const Json& c : loaded) {
    for (const Json& entry : c["messages"][0]["attachments"]) {
      EXPECT_EQ(entry["missing"], false);
      EXPECT_TRUE(QString::fromStdString(entry["path"]).startsWith(dir.filePath("root/files/")));
    }
  }
  store.deleteConversation("c1");
  EXPECT_EQ(managedFileCount(), 2);  // own.png went, shared.png stays for c2
  store.deleteConversation("c2");
  EXPECT_EQ(managedFileCount(), 1);
  store.deleteConversation("unknown");
  EXPECT_EQ(managedFileCount(), 1);
}

TEST_F(ChatStoreFixture, RepairsStoredAttachmentsOnLoadOnce) {
  store.saveConversation(conversation("c1", Json::array({message("m1")})));
  const QString legacy = source("legacy.png", "old bytes");
  // A message stored before managed copies existed.
  database.connection().run("UPDATE ai_messages SET attachments_json = ?",
                            {QString::fromStdString(common::writeJson(Json::array({image(legacy), 5})))});
  const auto first = store.loadConversations();
  const Json entry = first[0]["messages"][0]["attachments"][0];
  ASSERT_EQ(first[0]["messages"][0]["attachments"].size(), 1u);
  EXPECT_TRUE(entry.contains("managedRelativePath"));
  EXPECT_EQ(entry["originalPath"], legacy.toStdString());
  EXPECT_EQ(managedFileCount(), 1);

  // Its managed file disappears: the next load marks it missing and stores that once.
  QFile::remove(QString::fromStdString(entry["path"]));
  EXPECT_EQ(store.loadConversations()[0]["messages"][0]["attachments"][0]["missing"], true);
  auto stmt = database.connection().prepare("SELECT attachments_json FROM ai_messages");
  stmt.step();
  const QString stored = std::get<QString>(stmt.value(0));
  EXPECT_TRUE(stored.contains("\"missing\":true")) << stored.toStdString();
  EXPECT_FALSE(stored.contains("managedRelativePath")) << stored.toStdString();
  const auto third = store.loadConversations();
  EXPECT_EQ(third[0]["messages"][0]["attachments"][0]["missing"], true);
}

// The counts kept by what each save adds and removes equal a recount of every stored message.
TEST_F(ChatStoreFixture, ReferenceCountsFollowEveryKindOfChange) {
  const Json a = image(source("a.png", "a"));
  const Json b = image(source("b.png", "b"));
  const Json c = image(source("c.jpg", "c"));
  const auto table = [](HistoryDatabase& db) {
    std::vector<std::tuple<QString, QString, std::int64_t>> rows;
    auto stmt = db.connection().prepare("SELECT sha256, relative_path, ref_count FROM ai_attachments ORDER BY sha256");
    while (stmt.step()) {
      rows.emplace_back(std::get<QString>(stmt.value(0)), std::get<QString>(stmt.value(1)), std::get<std::int64_t>(stmt.value(2)));
    }
    return rows;
  };
  const std::vector<Json> steps = {
      conversation("c1", Json::array({message("m1", Json::array({a, b}))})),
      conversation("c1", Json::array({message("m1", Json::array({a, b})), message("m2", Json::array({a}))})),  // appended
      conversation("c1", Json::array({message("m1", Json::array({c})), message("m2", Json::array({a}))})),     // changed
      conversation("c1", Json::array({message("m2", Json::array({a})), message("m1", Json::array({c}))})),     // reordered
      conversation("c1", Json::array({message("m2", Json::array({a, a}))})),                                   // removed
  };
  for (const Json& step : steps) store.saveConversation(step);
  store.saveConversation(conversation("c2", Json::array({message("m9", Json::array({b}))})));
  store.deleteConversation("c2");
  const auto kept = table(database);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(std::get<2>(kept[0]), 2);
  HistoryDatabase reopened(dir.filePath("history.db"));
  reopened.initialize();
  EXPECT_EQ(reopened.aiTables().attachmentPaths(), database.aiTables().attachmentPaths());
  EXPECT_EQ(table(reopened), kept);
  EXPECT_EQ(managedFileCount(), 1);
}

TEST_F(ChatStoreFixture, OneUnreadableConversationDoesNotHideTheOthers) {
  store.saveConversation(conversation("good", Json::array({message("m1")})));
  store.saveConversation(conversation("bad", Json::array({message("m2")})));
  database.connection().run("UPDATE ai_conversations SET mode = '' WHERE id = 'bad'");
  database.connection().run("UPDATE ai_messages SET attachments_json = 'oops', history_colors_json = 7");
  const auto loaded = store.loadConversations();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0]["id"], "good");
  EXPECT_EQ(loaded[0]["messages"][0]["attachments"], Json::array());
  EXPECT_EQ(loaded[0]["messages"][0]["historyColors"], Json::array());
}

}  // namespace
}  // namespace app
