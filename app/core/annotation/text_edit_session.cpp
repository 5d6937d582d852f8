#include "app/core/annotation/text_edit_session.h"

#include <algorithm>
#include <cmath>

namespace app {
namespace {

// Wide enough for the default text in the default size, so the box reads as a text box at once.
constexpr QSizeF kClickBoxSize(160, 40);

const Mark* findMark(const QList<Mark>& marks, const QString& id) {
  for (const Mark& m : marks)
    if (m.id == id) return &m;
  return nullptr;
}

}  // namespace

QRectF TextEditSession::editorRect(const Mark& mark) {
  const double inset = mark.type == MarkType::sticky ? kStickyInset : 0;
  QRectF r = mark.rect.normalized().adjusted(inset, inset, -inset, -inset);
  r.setSize(QSizeF(std::max(r.width(), kMinEditorSide), std::max(r.height(), kMinEditorSide)));
  return r;
}

QRectF TextEditSession::clickBox(QPointF p) { return QRectF(p, kClickBoxSize); }

const Mark* TextEditSession::editedMark(const QList<Mark>& marks) const {
  return editingId_ ? findMark(marks, *editingId_) : nullptr;
}

bool TextEditSession::contains(const QList<Mark>& marks, QPointF p) const {
  const Mark* m = editedMark(marks);
  return m && m->rect.normalized().contains(p);
}

bool TextEditSession::begin(const Mark& mark) {
  if (!isTextKind(mark) || editingId_ == mark.id) return false;
  editingId_ = mark.id;
  return true;
}

TextEditSession::Update TextEditSession::update(const QList<Mark>& previous, const QList<Mark>& next) {
  Update result;
  if (editingId_ && !findMark(next, *editingId_)) {
    editingId_.reset();
    result.ended = true;
  }
  for (const Mark& m : previous) seenIds_.insert(m.id);
  if (!editingId_) {
    for (const Mark& m : next) {
      if (isTextKind(m) && !seenIds_.contains(m.id)) {
        result.opened = m;
        break;
      }
    }
  }
  for (const Mark& m : next) seenIds_.insert(m.id);
  return result;
}

bool TextEditSession::commit(const QString& id) {
  if (editingId_ != id) return false;
  editingId_.reset();
  return true;
}

bool TextEditSession::tap(QPointF p, qint64 now) {
  const bool doubleClick = lastTapTime_ && lastTapPosition_ && now - *lastTapTime_ <= kDoubleClickMs &&
                           std::hypot(p.x() - lastTapPosition_->x(), p.y() - lastTapPosition_->y()) <=
                               kDoubleClickDistance;
  if (doubleClick) {
    lastTapTime_.reset();
    lastTapPosition_.reset();
  } else {
    lastTapTime_ = now;
    lastTapPosition_ = p;
  }
  return doubleClick;
}

}  // namespace app
