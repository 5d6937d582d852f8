#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace app {

class AiResponseContent;

// The look of the reply edit dialog's text fields (`type` is the field's class name), in the
// colours of the window `widget` sits in.
QString replyEditFieldStyle(const QWidget* widget, const char* type);

// One block or table cell of the reply edit dialog, edited in place: at rest its text drawn as
// Markdown ("点击输入内容" when empty), a tap or an edit request turns it into a text field, and
// losing the keyboard focus turns it back. Every change is reported at once; there is no cancel.
class AiInlineReplyEditor : public QWidget {
  Q_OBJECT
 public:
  explicit AiInlineReplyEditor(QWidget* parent = nullptr);

  // The dialog's inputs on each of its rebuilds. A new `text` replaces the field's only while not
  // editing and only when it differs from the last one given; a changed `editRequest` starts
  // editing when `enabled`, and is dropped otherwise.
  void setInputs(const QString& text, int editRequest, bool enabled);

  bool editing() const { return editing_; }
  QString text() const;
  QPlainTextEdit* field() const { return field_; }
  AiResponseContent* face() const { return face_; }
  // The face's text as shown: the Markdown, or the empty hint.
  QString faceText() const;

 signals:
  void changed(const QString& text);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setEditing(bool editing);
  void showFace();
  void fitFieldHeight();

  QWidget* rendered_ = nullptr;
  AiResponseContent* face_ = nullptr;
  QLabel* emptyHint_ = nullptr;
  QPlainTextEdit* field_ = nullptr;
  bool initialized_ = false;
  bool editing_ = false;
  bool enabled_ = true;
  bool settingText_ = false;
  QString givenText_;
  int editRequest_ = 0;
};

}  // namespace app
