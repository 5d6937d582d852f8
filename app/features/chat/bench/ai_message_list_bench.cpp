// The chat's message list on the offscreen platform: one streamed update of a long reply at the
// end of a 500-message conversation (state to items, list update, layout and the window's one
// paint), the frames that complete it, and the first frame of such a conversation.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QThread>

#include <algorithm>

#include "app/features/chat/ai_chat_formatters.h"
#include "app/features/chat/ai_conversation_pane.h"
#include "app/features/chat/ai_message_list.h"
#include "app/features/chat/ai_response_content.h"

namespace app {
namespace {

// The kinds of streamed reply measured: mixed blocks, one block that grows all the time, or a
// long code block that closes and is followed by prose.
enum class ReplyShape { mixed, codeBlock, list, closedCodeBlock };

QString longReply(ReplyShape shape, int size) {
  QString text;
  int line = 0;
  if (shape == ReplyShape::codeBlock || shape == ReplyShape::closedCodeBlock) text = QStringLiteral("```python\n");
  if (shape == ReplyShape::closedCodeBlock) {
    while (text.size() < size * 3 / 5) text += QStringLiteral("value_%1 = compute(%1, \"参数\")  # 注释\n").arg(++line);
    text += QStringLiteral("```\n\n");
    shape = ReplyShape::mixed;
  }
  while (text.size() < size) {
    ++line;
    switch (shape) {
      case ReplyShape::mixed:
        text += QStringLiteral(
            "这是一段较长的回答，包含 **加粗**、`行内代码` 和 [链接](https://example.com)。\n\n"
            "| 列一 | 列二 | 列三 |\n|---|---|---|\n| 1 | 2 | 3 |\n\n```cpp\nint value = 42; // 注释\n```\n\n");
        break;
      case ReplyShape::codeBlock:
        text += QStringLiteral("value_%1 = compute(%1, \"参数\")  # 注释\n").arg(line);
        break;
      case ReplyShape::list:
        text += QStringLiteral("- 第 %1 项：说明文字，带 **加粗** 和 `代码`。\n").arg(line);
        break;
      case ReplyShape::closedCodeBlock:
        break;
    }
  }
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

// Lets the scroll to the end finish, so that every measured frame shows the growing reply (also
// under a profiler, where the scroll takes many times as long).
void settle(const AiMessageList& list) {
  QElapsedTimer clock;
  clock.start();
  const QScrollBar* bar = list.verticalScrollBar();
  while (clock.elapsed() < 300 || (bar->value() != bar->maximum() && clock.elapsed() < 30000)) {
    QApplication::processEvents();
    QThread::msleep(5);
  }
}

// One streamed update: the reply grows to `text`, the pane's items reach the list, and the
// layout requests and the window's paint run. Kept out of line so that profilers can single it out.
[[gnu::noinline]] void showStreamedUpdate(AiMessageList& list, AiChatState& state, const QString& text,
                                          AiCapabilityQuestionMemo& capabilityQuestions,
                                          ChatMessageStatus status = ChatMessageStatus::sending) {
  std::vector<ChatConversation> all = state.conversations;
  for (ChatConversation& c : all)
    if (c.id == state.activeConversationId) {
      c.messages.back().content = text;
      c.messages.back().status = status;
    }
  state = state.copyWith({.conversations = std::move(all)});
  list.setItems(AiConversationPane::messageItems(state, {}, &capabilityQuestions));
  QApplication::processEvents();
  // Rows scrolled out are deleted later; the event loop would do it within the frame, a bare
  // processEvents() outside any loop leaves them.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The update that completes the reply, out of line for the same reason.
[[gnu::noinline]] void showCompletingUpdate(AiMessageList& list, AiChatState& state, const QString& text,
                                            AiCapabilityQuestionMemo& capabilityQuestions) {
  showStreamedUpdate(list, state, text, capabilityQuestions, ChatMessageStatus::complete);
}

void BM_StreamingFrame(benchmark::State& bench) {
  const auto shape = ReplyShape(bench.range(0));
  LocalFileChecks files;
  AiMessageViewActions actions;
  actions.files = &files;
  AiMessageList list(actions);
  list.resize(760, 640);
  list.show();
  AiChatState state = conversationOf(500);
  AiCapabilityQuestionMemo capabilityQuestions;  // the pane's, kept over the conversation
  list.setItems(AiConversationPane::messageItems(state, {}, &capabilityQuestions));
  list.scrollToLatest();
  settle(list);
  PaintCounter counter;
  list.viewport()->installEventFilter(&counter);
  const QString reply = longReply(shape, 20000);
  int length = 0;
  std::vector<double> frames;
  int slowestAt = 0;
  for (auto _ : bench) {
    QElapsedTimer frame;
    frame.start();
    length = length >= reply.size() ? 400 : length + 400;  // 20,000 characters at 50 updates a second
    showStreamedUpdate(list, state, reply.left(length), capabilityQuestions);
    frames.push_back(frame.nsecsElapsed() / 1e6);
    if (frames.back() >= *std::max_element(frames.begin(), frames.end())) slowestAt = length;
  }
  bench.counters["slowest_at_chars"] = slowestAt;
  bench.counters["paints_per_frame"] = double(counter.paints) / double(frames.size());
  // The reply completes: its message view is built again around the drawn runs, the runs whose
  // tables were measured are drawn again, and a code block drawn in pieces is highlighted over the
  // next turns of the event loop. The completing frame, the longest frame after it until the paint
  // of the last highlighted piece, the longer of the two, and the time until then.
  QElapsedTimer finish;
  finish.start();
  showCompletingUpdate(list, state, reply.left(length), capabilityQuestions);
  const double completing = finish.nsecsElapsed() / 1e6;
  double slowestHighlighting = 0;
  const AiMessageView* completed = list.viewAt(500);
  const AiResponseContent* content = completed ? completed->findChild<AiResponseContent*>() : nullptr;
  QElapsedTimer untilDone;
  untilDone.start();
  for (bool pending = content && content->highlightPending(); pending;) {
    pending = content->highlightPending();  // once done, one more frame paints its last change
    QElapsedTimer frame;
    frame.start();
    QApplication::processEvents();
    slowestHighlighting = std::max(slowestHighlighting, frame.nsecsElapsed() / 1e6);
    QThread::msleep(1);
  }
  bench.counters["complete_first_ms"] = completing;
  bench.counters["highlighting_max_ms"] = slowestHighlighting;
  bench.counters["complete_ms"] = std::max(completing, slowestHighlighting);
  bench.counters["highlighted_after_ms"] = completing + untilDone.nsecsElapsed() / 1e6;
  // The last ten updates carry 16,400 to 20,000 characters.
  std::vector<double> last(frames.end() - 10, frames.end());
  std::sort(last.begin(), last.end());
  bench.counters["last10_median_ms"] = last[last.size() / 2];
  std::sort(frames.begin(), frames.end());
  bench.counters["median_ms"] = frames[frames.size() / 2];
  bench.counters["max_ms"] = frames.back();
  bench.counters["built_views"] = list.builtViews();
  if (AiMessageView* view = list.viewAt(500))
    if (auto* content = view->findChild<AiResponseContent*>())
      bench.counters["runs_drawn"] = content->segmentRenders();
}
BENCHMARK(BM_StreamingFrame)
    ->ArgName("shape")
    ->Arg(int(ReplyShape::mixed))
    ->Arg(int(ReplyShape::codeBlock))
    ->Arg(int(ReplyShape::list))
    ->Arg(int(ReplyShape::closedCodeBlock))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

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
