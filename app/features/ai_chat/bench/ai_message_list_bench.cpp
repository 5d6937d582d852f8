// The chat's message list on the offscreen platform: one streamed update of a long reply at the
// end of a 500-message conversation (state to items, list update, layout and the window's one
// paint), and the first frame of such a conversation.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

#include "app/features/ai_chat/ai_chat_formatters.h"
#include "app/features/ai_chat/ai_conversation_pane.h"
#include "app/features/ai_chat/ai_message_list.h"
#include "app/features/ai_chat/ai_response_content.h"

namespace app {
namespace {

QString longReply(int size) {
  const QString paragraph = QStringLiteral(
      "这是一段较长的回答，包含 **加粗**、`行内代码` 和 [链接](https://example.com)。\n\n"
      "| 列一 | 列二 | 列三 |\n|---|---|---|\n| 1 | 2 | 3 |\n\n```cpp\nint value = 42; // 注释\n```\n\n");
  QString text;
  while (text.size() < size) text += paragraph;
  text.truncate(size);
  return text;
}

AiChatState conversationOf(int count) {
  AiChatState state = AiChatState::initial();
  ChatConversation conversation = state.activeConversation();
  for (int i = 0; i < count; ++i)
    conversation.messages.push_back(ChatMessage{.id = QString("m%1").arg(i),
                                                .role = i % 2 ? "assistant" : "user",
                                                .content = QString("第 %1 条消息，带 **格式** 和 `代码`。").arg(i)});
  conversation.messages.push_back(
      ChatMessage{.id = "streaming", .role = "assistant", .content = QString(), .status = ChatMessageStatus::sending});
  std::vector<ChatConversation> all = state.conversations;
  for (ChatConversation& c : all)
    if (c.id == conversation.id) c = conversation;
  return state.copyWith({.conversations = all});
}

// Counts the paints of the list's viewport, to show that each frame is drawn once.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Lets the scroll to the end finish, so that every measured frame shows the growing reply.
void settle() {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 300) {
    QApplication::processEvents();
    QThread::msleep(5);
  }
}

void BM_StreamingFrame(benchmark::State& bench) {
  LocalFileChecks files;
  AiMessageViewActions actions;
  actions.files = &files;
  AiMessageList list(actions);
  list.resize(760, 640);
  list.show();
  AiChatState state = conversationOf(500);
  list.setItems(AiConversationPane::messageItems(state, {}));
  list.scrollToLatest();
  settle();
  PaintCounter counter;
  list.viewport()->installEventFilter(&counter);
  const QString reply = longReply(20000);
  AiCapabilityQuestionMemo capabilityQuestions;  // the pane's
  int length = 0;
  std::vector<double> frames;
  for (auto _ : bench) {
    QElapsedTimer frame;
    frame.start();
    length = length >= reply.size() ? 400 : length + 400;  // 20,000 characters at 50 updates a second
    std::vector<ChatConversation> all = state.conversations;
    for (ChatConversation& c : all)
      if (c.id == state.activeConversationId) c.messages.back().content = reply.left(length);
    state = state.copyWith({.conversations = std::move(all)});
    list.setItems(AiConversationPane::messageItems(state, {}, &capabilityQuestions));
    // Layout requests and the window's paint of this update.
    QApplication::processEvents();
    frames.push_back(frame.nsecsElapsed() / 1e6);
  }
  // The last ten updates carry 16,400 to 20,000 characters.
  std::vector<double> last(frames.end() - 10, frames.end());
  std::sort(last.begin(), last.end());
  bench.counters["last10_median_ms"] = last[last.size() / 2];
  std::sort(frames.begin(), frames.end());
  bench.counters["median_ms"] = frames[frames.size() / 2];
  bench.counters["max_ms"] = frames.back();
  bench.counters["paints_per_frame"] = double(counter.paints) / double(frames.size());
  bench.counters["built_views"] = list.builtViews();
  if (AiMessageView* view = list.viewAt(500))
    if (auto* content = view->findChild<AiResponseContent*>())
      bench.counters["runs_drawn"] = content->segmentRenders();
}
BENCHMARK(BM_StreamingFrame)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_FirstFrameOf500Messages(benchmark::State& bench) {
  const AiChatState state = conversationOf(500);
  LocalFileChecks files;
  AiMessageViewActions actions;
  actions.files = &files;
  for (auto _ : bench) {
    AiMessageList list(actions);
    list.resize(760, 640);
    list.show();
    list.setItems(AiConversationPane::messageItems(state, {}));
    list.scrollToLatest();
    QApplication::processEvents();  // the layout and the window's first paint
  }
}
BENCHMARK(BM_FirstFrameOf500Messages)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace app

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
