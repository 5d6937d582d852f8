#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include "app/core/chat/session/ai_chat_context.h"
#include "app/core/chat/session/ai_context_budget.h"
#include "app/core/chat/session/ai_token_tally.h"
#include "app/core/ai/gateway/ai_image_part_cache.h"
#include "app/core/ai/gateway/ai_wire_content.h"

// Context budget over a long conversation, and the images an agent turn sends round after round.
namespace app {
namespace {

ConfiguredAiModel modelWithWindow(std::int64_t window) {
  ConfiguredAiModel model;
  model.id = "m";
  model.contextWindow = window;
  model.storedApplicationCapabilities = CloudCapabilities{CloudCapability::aiChat};
  model.storedAiCapabilities = AiModelCapabilities{AiModelCapability::textInput};
  return model;
}

// 2,000 messages of mixed Han and Latin text; a window that keeps about the newest third.
AiChatState longConversation() {
  AiChatState state = AiChatState::initial();
  std::vector<ChatMessage> messages;
  for (int i = 0; i < 2000; ++i) {
    ChatMessage message;
    message.id = QStringLiteral("m%1").arg(i);
    message.role = i % 2 ? QStringLiteral("assistant") : QStringLiteral("user");
    message.content = QStringLiteral("第%1条消息：请把截图里的表格整理成 Markdown，保留金额列 and keep the totals aligned. ").arg(i).repeated(3);
    messages.push_back(std::move(message));
  }
  state.conversations[0].messages = std::move(messages);
  ConfiguredAiProvider provider;
  provider.id = "p";
  provider.models = {modelWithWindow(60000)};
  provider.defaultModelId = "m";
  state.providers = {provider};
  state.providerId = "p";
  state.modelId = "m";
  return state;
}

void BM_ContextBudget2000Messages(benchmark::State& bench) {
  const AiChatState state = longConversation();
  std::size_t kept = 0;
  for (auto _ : bench) {
    const auto messages = buildContextMessages(state);
    kept = messages.size();
    benchmark::DoNotOptimize(kept);
  }
  bench.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_ContextBudget2000Messages)->Unit(benchmark::kMillisecond);

// The token estimate of a reply near the gateway's bound (4 Mi units, Han and Latin mixed) grown
// by 64 KB, as the composer's usage indicator counts it at every update while the reply streams:
// read whole (arg 0, the earlier way) or through the tally, which reads only what is new (arg 1).
void BM_TokenEstimateOfAGrowingReply(benchmark::State& bench) {
  const QString piece = QStringLiteral("回答的一部分 with some English words, 😀 and more. ").repeated(64 * 1024 / 44);
  const QString start = piece.repeated(60);
  AiTokenTally tally;
  QString reply = start;
  std::int64_t tokens = tally.tokens(reply);
  for (auto _ : bench) {
    bench.PauseTiming();
    reply = reply.size() > (4 << 20) ? start : reply + piece;  // a new buffer, as each streamed update is
    bench.ResumeTiming();
    benchmark::DoNotOptimize(tokens = bench.range(0) ? tally.tokens(reply) : estimateTokens(reply));
  }
  bench.counters["tokens"] = static_cast<double>(tokens);
}
BENCHMARK(BM_TokenEstimateOfAGrowingReply)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The earlier way, for comparison: the whole estimate again after every removal.
void BM_ContextBudget2000MessagesResummed(benchmark::State& bench) {
  const AiChatState state = longConversation();
  const std::int64_t budget = contextShare(activeContextWindow(state), kSendBudget);
  std::size_t kept = 0;
  for (auto _ : bench) {
    auto messages = buildContextMessages(state, {.enforceBudget = false});
    while (messages.size() >= 2 && contextTokens(state, messages) > budget) messages.erase(messages.begin());
    kept = messages.size();
    benchmark::DoNotOptimize(kept);
  }
  bench.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_ContextBudget2000MessagesResummed)->Unit(benchmark::kMillisecond)->Iterations(3);

// The image messages of an agent turn: round r sends the observations of rounds 1..r, taken
// from five screenshots in turn.
struct Screenshots {
  Screenshots() {
    for (int i = 0; i < 5; ++i) {
      QImage image(1920, 1080, QImage::Format_RGB32);
      image.fill(QColor::fromHsv(i * 60, 160, 220));
      for (int y = 0; y < image.height(); y += 40) {
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, i * 40));
      }
      paths.push_back(dir.filePath(QStringLiteral("shot-%1.png").arg(i)));
      image.save(paths.back());
    }
  }
  std::vector<ai::AiGatewayMessage> round(int r) const {
    std::vector<ai::AiGatewayMessage> messages;
    for (int i = 0; i < r; ++i) {
      ai::AiGatewayMessage message;
      message.role = QStringLiteral("user");
      ToolInput shot;
      shot.assetId = QString::number(i);
      shot.path = paths[static_cast<std::size_t>(i) % paths.size()];
      message.attachments = {shot};
      messages.push_back(std::move(message));
    }
    return messages;
  }
  QTemporaryDir dir;
  std::vector<QString> paths;
};

void BM_AgentTurn32RoundsFiveScreenshots(benchmark::State& bench) {
  const Screenshots shots;
  const bool cached = bench.range(0) == 1;
  std::size_t encodes = 0;
  for (auto _ : bench) {
    ai::AiImagePartCache cache;  // one conversation
    std::size_t reads = 0;
    for (int r = 1; r <= 32; ++r) {
      const auto attachments = ai::readMessageAttachments(shots.round(r), cached ? &cache : nullptr);
      reads += static_cast<std::size_t>(r);
      benchmark::DoNotOptimize(attachments);
    }
    encodes = cached ? cache.encodeCount() : reads;
  }
  bench.counters["encodes"] = static_cast<double>(encodes);
}
BENCHMARK(BM_AgentTurn32RoundsFiveScreenshots)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace app

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
