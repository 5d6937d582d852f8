#pragma once

#include <QObject>
#include <QPointF>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/features/annotation/annotation_editor_agent_types.h"
#include "app/features/annotation/annotation_editor_state.h"
#include "common/async_event.h"
#include "common/clock.h"
#include "common/json.h"
#include "common/serial_queue.h"

namespace platform {
class PreferenceStore;
}

namespace app {

class Prefs;

// The editor's work to store in the history: the session, and the input, revision and record it
// is saved as (taken when the save began).
struct AnnotationHistoryEntry {
  AnnotationEditorState session;
  std::optional<ToolInput> input;
  qint64 savedRevision = 0;
  std::optional<HistoryToolContext> history;
  bool explicitSave = false;           // asked for by the user or the agent
  bool preserveBeforeReplace = false;  // archived before a transfer replaces it
};

// Stores a history save request; the stored record's context, or none when nothing was stored.
using AnnotationHistorySave = std::function<QCoro::Task<std::optional<HistoryToolContext>>(AnnotationHistoryEntry entry)>;

// What taking a transfer did with the work it replaced.
struct TransferPreservation {
  bool reusedTransfer = false;  // the transfer was taken before: nothing changed
  bool replaced = false;        // the transfer's image or session now stands
  std::optional<QString> previousImagePath;
  qsizetype previousMarkCount = 0;
  std::optional<HistoryToolContext> previousHistory;  // set when the replaced work is in the history
};

// The one owner of an editor session: every operation builds a new state from the old one and
// publishes it through changed(). Edits, undo and redo are recorded as whole mark lists. The local
// session (marks, stacks, styles) is written to the preferences once per event-loop turn in which
// it changed, and read back once.
class AnnotationEditorController : public QObject {
  Q_OBJECT
 public:
  // Without prefs nothing is read or written locally, whatever persistSession says.
  explicit AnnotationEditorController(Prefs* prefs, bool persistSession = true,
                                      const common::Clock& clock = common::systemClock(), QObject* parent = nullptr);
  ~AnnotationEditorController() override;

  const AnnotationEditorState& state() const { return state_; }
  bool persistSession() const { return persistSession_; }
  const std::optional<QString>& lastTransferId() const { return lastTransferId_; }
  bool localStateRestored() const { return localStateRestored_; }
  bool userTouched() const { return userTouched_; }
  // What the last transfer asked to tell the user (its marks could not be opened for editing);
  // taken once, by the page that shows it.
  std::optional<QString> takeTransferNotice() { return std::exchange(transferNotice_, std::nullopt); }

  // Whether history saving is on; by default the general setting "settings.saveHistory".
  void setHistoryEnabledSource(std::function<QCoro::Task<bool>()> source) { historyEnabled_ = std::move(source); }

  // Editing.
  void setActiveTool(std::optional<MarkType> tool);
  void updateDefaultStyle(MarkType type, const MarkStyle& style);
  void updateSelectedStyle(const MarkStyle& style);
  void selectMark(const std::optional<QString>& id);
  void addMark(Mark mark, bool inheritSequence = true);
  void updateMarkText(const QString& id, const QString& text);
  void deleteSelected();
  void updateSelectedRect(const QRectF& rect);
  void resizeSelected(const QRectF& rect) { updateSelectedRect(rect); }
  void moveSelected(QPointF offset);
  void clearAll();
  void undo();
  void redo();
  void setZoom(double zoom);

  // New images and handed-over sessions.
  void acceptInput(const ToolInput& input);
  // Throws what restoring the handed-over session throws; the state is then unchanged.
  void acceptTransfer(const ToolTransfer& transfer);
  // Queued behind earlier history work; archives unsaved work before the transfer replaces it.
  QCoro::Task<TransferPreservation> preserveAndAcceptTransfer(ToolTransfer transfer, AnnotationHistorySave save);
  QCoro::Task<void> loadSequencePreference();

  // Sequence badges.
  void updateSequenceColor(QRgb color);
  void updateSequenceOpacity(double opacity);
  void updateSequenceAnchor(QPointF anchor);
  void updateSequenceSize(double size);
  void updateSequenceShape(SequenceBadgeShape shape);
  void updateSequenceNumber(qint64 number);
  void deleteSelectedSequenceBadge();
  void renumberAll();
  void setSequenceEnabled(bool enabled);
  QCoro::Task<void> persistSequenceEnabled(bool enabled);

  // A handed-over or stored session in place of the current one (see annotation_session_codec.h).
  void restoreState(AnnotationEditorState restored);
  // Local persistence.
  // At start: a stored session past the size bound (which no version of the editor writes now)
  // is removed with a log line, before any engine reads or copies it again.
  static void dropOversizeStoredSession(platform::PreferenceStore* store);
  QCoro::Task<void> flushLocalSession();
  QCoro::Task<void> loadLocalSession();

  // The agent's commands, checked by their codec: a mark in image pixels, a badge set or removed.
  AgentMarkAdded addAgentMark(const AgentMarkRequest& request);
  void setAgentSequence(const AgentSequenceRequest& request);
  // Queued behind earlier history work; none when the editor went away meanwhile. Throws
  // AnnotationCommandFailure when the editor no longer shows imagePath, StateError when nothing was stored.
  QCoro::Task<std::optional<AgentHistorySaved>> saveAgentHistory(QString imagePath, AnnotationHistorySave save,
                                                                 bool explicitSave = true);

 signals:
  void changed();
  // A transfer left a notice to show (takeTransferNotice).
  void transferNoticeLeft();

 private:
  void setState(AnnotationEditorState next);
  // Takes a transfer whose session (if it brings one) is already decoded.
  void applyTransfer(const ToolTransfer& transfer, std::optional<AnnotationEditorState> decoded);
  // One edit of the document: a new revision, the selection as given, and persistence, unless
  // the edit changed nothing.
  void edit(const std::function<bool(AnnotationDocument&)>& change, std::optional<QString> selectedMarkId = std::nullopt,
            bool clearSelection = false);
  void replaceSelected(const MarkChanges& changes);
  // One undo (back) or redo step of the document's history.
  void stepThroughHistory(bool back);
  void updateSelectedSequenceBadge(const std::function<SequenceBadgeStyle(const SequenceBadgeStyle&)>& change);
  qint64 nextBadgeNumber() const;
  AnnotationEditorState freshSession(const ToolInput& input, std::optional<HistoryToolContext> history) const;

  void scheduleLocalSessionPersistence();
  void persistLocalSession();
  QCoro::Task<void> writeLocalSession(AnnotationEditorState taken, QString preferences);
  QCoro::Task<void> runLocalSessionLoad();
  QCoro::Task<void> readLocalSession();

  QCoro::Task<void> preserveStep(ToolTransfer transfer, AnnotationHistorySave save,
                                 std::shared_ptr<TransferPreservation> result);
  QCoro::Task<void> saveHistoryStep(QString imagePath, AnnotationHistorySave save, bool explicitSave,
                                    std::shared_ptr<std::optional<AgentHistorySaved>> result);

  Prefs* prefs_;
  bool persistSession_;
  const common::Clock& clock_;
  AnnotationEditorState state_;
  std::optional<QString> lastTransferId_;
  std::optional<QString> transferNotice_;
  bool localStateRestored_ = false;
  bool userTouched_ = false;
  bool sequenceEnabledExplicit_ = false;
  bool sequencePreferenceLoaded_ = false;
  bool persistScheduled_ = false;
  bool localSessionLoadStarted_ = false;
  common::AsyncEvent localSessionLoad_;
  common::SerialQueue transferChain_;
  common::SerialQueue persistChain_;
  std::function<QCoro::Task<bool>()> historyEnabled_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
