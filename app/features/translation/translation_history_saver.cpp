#include "app/features/translation/translation_history_saver.h"

#include "app/features/translation/translation_history_messages.h"
#include "common/exception_text.h"

namespace app {

TranslationHistorySaver::TranslationHistorySaver(MainWindowMessageSender send, const common::Clock& clock)
    : state_(std::make_shared<State>(State{std::move(send), &clock, std::nullopt})) {}

void TranslationHistorySaver::adopt(const HistoryToolContext& context) {
  const std::optional<HistoryToolContext>& known = state_->context;
  if (known && known->recordId == context.recordId && known->recordRevision > context.recordRevision) return;
  state_->context = context;
}

QCoro::Task<std::optional<QString>> TranslationHistorySaver::save(TranslationState saved) {
  auto failure = std::make_shared<std::optional<QString>>();
  QCoro::Task<void> queued = queue_.run([state = state_, saved = std::move(saved), failure] {
    return sendOne(state, saved, failure);
  });
  co_await std::move(queued);
  co_return *failure;
}

QCoro::Task<void> TranslationHistorySaver::sendOne(std::shared_ptr<State> state, TranslationState saved,
                                                   std::shared_ptr<std::optional<QString>> failure) {
  HistorySaveRequest request = translationHistorySaveRequest(saved);
  // The context is read when this save's turn comes, after the save before it has returned.
  request.history = state->context;
  HistorySaveClient client(state->send, *state->clock);
  try {
    QCoro::Task<std::optional<HistoryToolContext>> saving = client.save(std::move(request));
    const std::optional<HistoryToolContext> saved = co_await std::move(saving);
    if (saved) state->context = saved;
  } catch (...) {
    *failure = common::exceptionText(std::current_exception());
  }
}

}  // namespace app
