#pragma once

#include <functional>

#include <QWidget>

#include "app/core/translation/catalog/translation_model_types.h"

namespace app {

// The chip before a translation row's caption: "专业" in the accent colour, "常规" in a neutral
// one. A tap shows the model's languages.
class TranslationProfileBadge : public QWidget {
  Q_OBJECT

 public:
  TranslationProfileBadge(TranslationQualityProfile profile, std::function<void()> onTap, QWidget* parent = nullptr);

  QString text() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TranslationQualityProfile profile_;
  std::function<void()> onTap_;
};

}  // namespace app
