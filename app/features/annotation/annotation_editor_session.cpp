// The local session kept in the preferences.
#include <QMetaObject>

#include "app/core/annotation/mark_codec.h"
#include "app/core/foundation/storage/prefs.h"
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
  const QString session = QString::fromStdString(common::writeJson(annotationSessionJson(state_)));
  const QString preferences = QString::fromStdString(common::writeJson(annotationPreferencesJson(state_)));
  persistChain_.enqueue([this, session, preferences] { return writeLocalSession(session, preferences); });
}

QCoro::Task<void> AnnotationEditorController::writeLocalSession(QString session, QString preferences) {
  const auto alive = alive_;
  const bool stored = co_await prefs_->setString(kSessionKey, session);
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
    try {
      std::optional<Json> parsed = common::parseJson(sessionText->toStdString());
      if (!parsed || !parsed->is_object()) throw std::runtime_error("Invalid annotation session");
      Json session = std::move(*parsed);
      if (!common::givenMemberOf(session, "sequenceStyle") && common::memberOrNull(session, "selectedMarkId").is_string()) {
        const QString selected = QString::fromStdString(session["selectedMarkId"].get<std::string>());
        for (const Mark& mark : markList(common::memberOrNull(session, "marks"))) {
          if (mark.id == selected && mark.sequenceBadge) {
            session["sequenceStyle"] = sequenceStyleToJson(*mark.sequenceBadge);
            break;
          }
        }
      }
      // A session whose image file has moved keeps its marks and history link: the preview shows
      // the image as unavailable, and nothing the user drew is dropped.
      if (!toolInputFromJson(common::memberOrNull(session, "input"))) {
        session["input"] = nullptr;
        session["marks"] = Json::array();
        session["undoStack"] = Json::array();
        session["redoStack"] = Json::array();
        session["selectedMarkId"] = nullptr;
        session["history"] = nullptr;
        session["revision"] = 0;
        session["savedRevision"] = 0;
      }
      restoreState(annotationSessionState(session));
      localStateRestored_ = true;
    } catch (const std::exception&) {
      // A malformed stored session is skipped as a whole.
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
