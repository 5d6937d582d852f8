#include "app/features/translation/translation_elided_label.h"

#include <QResizeEvent>

#include <algorithm>

namespace app {

TranslationElidedLabel::TranslationElidedLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setMinimumWidth(10);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void TranslationElidedLabel::setFullText(const QString& text) {
  if (text == full_ && !this->text().isEmpty()) return;
  full_ = text;
  setToolTip(text);
  elide();
}

void TranslationElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void TranslationElidedLabel::elide() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(width(), 10))); }

}  // namespace app
