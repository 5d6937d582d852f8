#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/annotation/mark_enums.h"
#include "app/shared/widgets/app_icon.h"

namespace app {

// One button of the dock: the icon, a gap of 8 and the label, highlighted when chosen.
class AnnotationToolButton : public QWidget {
  Q_OBJECT
 public:
  AnnotationToolButton(QString label, AppIcon icon, double iconScale, std::function<void()> onTap,
                       QWidget* parent = nullptr);
  const QString& label() const { return label_; }
  bool highlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString label_;
  AppIcon icon_;
  double iconSize_;
  std::function<void()> onTap_;
  bool highlighted_ = false;
};

// The bar along the editor's bottom: the selection tool, the sequence button and the nine tools.
class AnnotationEditorToolDock : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 64;

  AnnotationEditorToolDock(std::function<void(std::optional<MarkType>)> onTool, std::function<void()> onSequence,
                           QWidget* parent = nullptr);
  void setState(std::optional<MarkType> activeTool, bool markSelected, bool sequenceOpen);
  AnnotationToolButton* button(const QString& label) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<std::pair<std::optional<MarkType>, AnnotationToolButton*>> tools_;
  AnnotationToolButton* sequence_ = nullptr;
};

}  // namespace app
