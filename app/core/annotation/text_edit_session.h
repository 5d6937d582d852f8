#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>

#include <optional>

#include "app/core/annotation/mark.h"

namespace app {

// The one path of in-place text editing that both annotation surfaces follow: which text or
// sticky mark is being edited, where its editor sits, when a new mark opens it, which commit
// counts, and the double click that opens an existing mark.
class TextEditSession {
 public:
  static constexpr int kDoubleClickMs = 450;
  static constexpr double kDoubleClickDistance = 14;
  static constexpr double kStickyInset = 12;
  static constexpr double kMinEditorSide = 20;

  static bool isTextKind(const Mark& mark) { return mark.type == MarkType::text || mark.type == MarkType::sticky; }
  // The editor's place over the mark: a sticky note's text sits 12 inside its edges; each side
  // is at least 20.
  static QRectF editorRect(const Mark& mark);
  // The box that a click with the text tool opens, its top-left corner at p.
  static QRectF clickBox(QPointF p);

  const std::optional<QString>& editingId() const { return editingId_; }
  const Mark* editedMark(const QList<Mark>& marks) const;
  bool contains(const QList<Mark>& marks, QPointF p) const;

  // Only text and sticky marks are edited; false when the mark is of another kind or already edited.
  bool begin(const Mark& mark);
  void end() { editingId_.reset(); }

  // A new mark list from the host: editing ends without a commit when the edited mark left it
  // (`ended`); when nothing is edited, the first new text or sticky mark is the one to open. A
  // mark that was in an earlier list (one an undo took and a redo brings back) is not new: it
  // returns closed, as it left.
  struct Update {
    bool ended = false;
    std::optional<Mark> opened;
  };
  Update update(const QList<Mark>& previous, const QList<Mark>& next);

  // True (and editing ends) only for the mark being edited; a late commit of another is dropped.
  bool commit(const QString& id);

  // A tap at p, `now` in milliseconds; true when it completes a double click with the last tap.
  bool tap(QPointF p, qint64 now);

 private:
  std::optional<QString> editingId_;
  QSet<QString> seenIds_;  // every mark id of the lists seen so far
  std::optional<qint64> lastTapTime_;
  std::optional<QPointF> lastTapPosition_;
};

}  // namespace app
