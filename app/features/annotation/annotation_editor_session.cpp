// The local session kept in the preferences.
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "app/core/annotation/mark_codec.h"
#include "app/core/foundation/storage/prefs.h"
#include "platform/plugins/preferences/preference_store.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/features/annotation/annotation_editor_controller.h"
#include "app/features/annotation/annotation_session_codec.h"
#include "common/exception_text.h"
#include "common/json_fields.h"
#include "common/log.h"

namespace app {

using common::Json;

namespace {

const QString kSessionKey = QStringLiteral("annotationEditor.session");
const QString kPreferencesKey = QStringLiteral("annotationEditor.preferences.v1");

}  // namespace

void AnnotationEditorController::dropOversizeStoredSession(platform::PreferenceStore* store) {
  if (!store) return;
  const std::optional<QString> stored = store->getString(kSessionKey);
  if (!stored || stored->size() <= StoredMarkBounds::kSessionBytes) return;
  common::debugLog("annotation", QStringLiteral("stored editor session of %1 characters is past the size bound; removed")
                                     .arg(stored->size()));
  store->remove(kSessionKey);
}

void AnnotationEditorController::restoreState(AnnotationEditorState restored) {
  setState(std::move(restored));
  scheduleLocalSessionPersistence();
}

void AnnotationEditorController::scheduleLocalSessionPersistence() {
  if (!persistSession_ || persistScheduled_) return;
  persistScheduled_ = true;
  // Runs when the current turn of the event loop ends: one write for all changes of the turn.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!persistScheduled_) return;
        persistScheduled_ = false;
        persistLocalSession();
      },
      Qt::QueuedConnection);
}

QCoro::Task<void> AnnotationEditorController::flushLocalSession() {
  persistScheduled_ = false;
  if (!persistSession_) co_return;
  persistLocalSession();
  // The write just queued is the last one; waiting for an empty step behind it waits for it.
  common::SerialQueue::Job nothing = []() -> QCoro::Task<void> { co_return; };
  QCoro::Task<void> queued = persistChain_.run(std::move(nothing));
  co_await std::move(queued);
}

void AnnotationEditorController::persistLocalSession() {
  // Taken now; the marks are shared, so the copy is cheap and the encoding runs off the GUI thread.
  AnnotationEditorState taken = state_;
  const QString preferences = QString::fromStdString(common::writeJson(annotationPreferencesJson(state_)));
  persistChain_.enqueue([this, taken = std::move(taken), preferences] { return writeLocalSession(taken, preferences); });
}

QCoro::Task<void> AnnotationEditorController::writeLocalSession(AnnotationEditorState taken, QString preferences) {
  const auto alive = alive_;
  QFuture<std::optional<std::string>> encoding = QtConcurrent::run([taken = std::move(taken)] {
    return boundedSessionText(annotationSessionJson(taken), std::size_t(StoredMarkBounds::kSessionBytes));
  });
  const std::optional<std::string> session = co_await encoding;
  if (!*alive) co_return;
  bool stored = false;
  if (session) {
    stored = co_await prefs_->setString(kSessionKey, QString::fromStdString(*session));
  } else {
    // Past the bound even without its undo steps: nothing is stored, and no older session stays
    // to come back in its place.
    common::debugLog("annotation", QStringLiteral("editor session not stored: its marks are past the size bound"));
    stored = co_await prefs_->remove(kSessionKey);
  }
  if (!*alive || !stored) co_return;
  co_await prefs_->setString(kPreferencesKey, preferences);
}

QCoro::Task<void> AnnotationEditorController::loadLocalSession() {
  if (!localSessionLoadStarted_) {
    localSessionLoadStarted_ = true;
    runLocalSessionLoad();
  }
  co_await localSessionLoad_.wait();
}

QCoro::Task<void> AnnotationEditorController::runLocalSessionLoad() {
  const common::AsyncEvent done = localSessionLoad_;
  try {
    co_await readLocalSession();
  } catch (...) {
    // A store that cannot be read leaves the editor as it is.
    common::debugLog("annotation", QStringLiteral("local session not read: ") +
                                       common::exceptionText(std::current_exception()));
  }
  done.set();
}

QCoro::Task<void> AnnotationEditorController::readLocalSession() {
  if (!persistSession_) co_return;
  const auto alive = alive_;
  const std::optional<QString> sessionText = co_await prefs_->getString(kSessionKey);
  if (!*alive) co_return;
  const std::optional<QString> preferencesText = co_await prefs_->getString(kPreferencesKey);
  if (!*alive) co_return;

  if (sessionText && !sessionText->isEmpty() && !state_.input && !userTouched_) {
    // Read off the GUI thread: a stored session may be large, and holds marks to check one by one.
    QFuture<StoredSessionRead> reading = QtConcurrent::run([text = *sessionText] { return readStoredSession(text); });
    StoredSessionRead read = co_await reading;
    if (!*alive) co_return;
    if (!read.state) {
      // A malformed stored session is skipped as a whole; one past a bound or with a damaged mark
      // is dropped, so that no later start reads it again.
      common::debugLog("annotation", QStringLiteral("stored editor session not restored: ") + read.refusal);
      if (read.discard) {
        co_await prefs_->remove(kSessionKey);
        if (!*alive) co_return;
      }
    } else if (!state_.input && !userTouched_) {
      restoreState(std::move(*read.state));
      localStateRestored_ = true;
    }
  }

  if (preferencesText && !userTouched_) {
    try {
      const std::optional<Json> parsed = common::parseJson(preferencesText->toStdString());
      if (parsed && parsed->is_object()) {
        AnnotationEditorState next = state_.copyWith(annotationPreferencesChanges(*parsed, state_));
        localStateRestored_ = true;
        setState(std::move(next));
      }
    } catch (const std::exception&) {
      // Malformed preferences are skipped as a whole.
    }
  }
}

}  // namespace app
