#pragma once

#include <QLabel>

namespace app {

// One line of plain text, cut with an ellipsis to the label's width; the whole text is its tooltip.
class TranslationElidedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TranslationElidedLabel(QWidget* parent = nullptr);
  void setFullText(const QString& text);
  const QString& fullText() const { return full_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elide();

  QString full_;
};

}  // namespace app
