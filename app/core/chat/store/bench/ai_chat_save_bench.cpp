// A save while a reply streams: one conversation of a history database holding 10,000 chat
// messages (50 conversations of 200) and 200 attachments (4 per conversation, 48 KiB each). Each
// iteration appends a token to the streaming reply and saves that conversation the way the chat
// window sends it (attachments already carrying their managed keys), through the chat store:
// validation, attachment check, database write, reference recount and orphan cleanup. The bare
// commit of one changed message row on the same database is the floor that the disk's flush sets.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <random>

#include "app/core/chat/store/ai_chat_history_store.h"
#include "app/core/history/history_database.h"

namespace {

using namespace app;
using common::Json;

constexpr int kConversations = 50;
constexpr int kMessagesPerConversation = 200;
constexpr int kAttachmentsPerConversation = 4;

struct Fixture {
  QTemporaryDir dir;
  std::unique_ptr<HistoryDatabase> database;
  std::unique_ptr<AiChatHistoryStore> store;
  Json streaming;

  Fixture() {
    database = std::make_unique<HistoryDatabase>(dir.filePath("history.db"));
    database->initialize();
    store = std::make_unique<AiChatHistoryStore>(*database, AiAttachmentStore(dir.filePath("attachments")));
    store->initialize();
    std::mt19937 random(7);
    for (int c = 0; c < kConversations; ++c) {
      Json messages = Json::array();
      for (int m = 0; m < kMessagesPerConversation; ++m) {
        Json attachments = Json::array();
        if (m < kAttachmentsPerConversation) {
          QByteArray bytes(48 * 1024, Qt::Uninitialized);
          for (char& b : bytes) b = static_cast<char>(random());
          const QString path = dir.filePath(QStringLiteral("source-%1-%2.png").arg(c).arg(m));
          QFile file(path);
          file.open(QIODevice::WriteOnly);
          file.write(bytes);
          attachments.push_back(Json{{"assetId", "a"}, {"kind", "screenshot"}, {"path", path.toStdString()}, {"revision", 1}});
        }
        const std::string id = "message-" + std::to_string(c) + "-" + std::to_string(m);
        messages.push_back(Json{{"id", m % 2 ? id + "-assistant" : id},
                                {"role", m % 2 ? "assistant" : "user"},
                                {"content", std::string(400, 'x')},
                                {"status", "complete"},
                                {"providerId", "p"},
                                {"modelId", "m"},
                                {"attachments", attachments},
                                {"createdAt", 1'772'400'000'000 + m}});
      }
      store->saveConversation(Json{{"id", "question-" + std::to_string(c)},
                                   {"title", "t"},
                                   {"mode", "question"},
                                   {"messages", messages},
                                   {"createdAt", 1'772'400'000'000},
                                   {"updatedAt", 1'772'400'000'000 + c}});
    }
    // The newest conversation as the chat window holds it after a load.
    streaming = store->loadConversations().front();
  }
};

void BM_SaveWhileStreaming(benchmark::State& state) {
  static Fixture fixture;
  Json& reply = fixture.streaming["messages"].back();
  for (auto _ : state) {
    reply["content"] = reply["content"].get<std::string>() + "字";
    fixture.store->saveConversation(fixture.streaming);
  }
  state.counters["messages"] = kConversations * kMessagesPerConversation;
  state.counters["attachments"] = kConversations * kAttachmentsPerConversation;
}
BENCHMARK(BM_SaveWhileStreaming)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_BareCommitOfOneRow(benchmark::State& state) {
  static Fixture fixture;
  std::int64_t count = 0;
  for (auto _ : state) {
    fixture.database->transaction([&] {
      fixture.database->connection().run("UPDATE ai_messages SET thinking_count = ? WHERE id = 'message-0-0'", {++count});
    });
  }
}
BENCHMARK(BM_BareCommitOfOneRow)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
