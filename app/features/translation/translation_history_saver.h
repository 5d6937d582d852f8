#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/history/history_query.h"
#include "app/core/history/history_save_message.h"
#include "app/features/translation/translation_state.h"
#include "common/clock.h"
#include "common/serial_queue.h"

namespace app {

// The translation window's saves into history, one at a time. Each save waits for the one before
// it and carries the record and revision that save returned, so a quick edit after the first save
// updates the new record instead of creating a second one, and no save sends an older revision.
class TranslationHistorySaver {
 public:
  TranslationHistorySaver(MainWindowMessageSender send, const common::Clock& clock);

  // The record the next save goes into.
  const std::optional<HistoryToolContext>& context() const { return state_->context; }
  // A context brought by a transfer or a restored window. The same record at an older revision
  // than one a save returned keeps the newer revision.
  void adopt(const HistoryToolContext& context);
  bool idle() const { return queue_.isIdle(); }

  // Queues one save of the window state (its history context is filled in when it starts). The
  // error text when it failed; the context stays as it was then.
  QCoro::Task<std::optional<QString>> save(TranslationState state);

 private:
  struct State {
    MainWindowMessageSender send;
    const common::Clock* clock;
    std::optional<HistoryToolContext> context;
  };
  static QCoro::Task<void> sendOne(std::shared_ptr<State> state, TranslationState saved,
                                   std::shared_ptr<std::optional<QString>> failure);

  std::shared_ptr<State> state_;
  common::SerialQueue queue_;
};

}  // namespace app
