#pragma once

#include <functional>

#include <QLabel>
#include <QWidget>

#include "app/shared/widgets/model_picker/model_picker_rules.h"

namespace app {

class SettingsStatusBadge;
class SettingsActionButton;

// A small tap surface (title or subtitle) with a hover highlight.
class ModelCardTapSurface : public QLabel {
  Q_OBJECT
 public:
  ModelCardTapSurface(const QString& text, std::function<void()> onTap, QWidget* parent = nullptr);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> onTap_;
  bool hovered_ = false;
};

// The profile label of a card ("常规", "专业", "云端"); a tap opens the details.
class ModelProfileBadge : public QWidget {
  Q_OBJECT
 public:
  ModelProfileBadge(const UnifiedModelCardData& card, std::function<void()> onTap, QWidget* parent = nullptr);
  const QString& label() const { return label_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString label_;
  bool professional_;
  std::function<void()> onTap_;
};

struct ModelPickerCardActions {
  std::function<void()> select, download, cancel, retry, uninstall, details;
};

// One model: title, profile and subtitle, status badge, the one action that fits, and the
// progress or uninstall line below.
class ModelPickerCard : public QWidget {
  Q_OBJECT
 public:
  ModelPickerCard(UnifiedModelCardData card, ModelPickerCardActions actions, bool requestRunning,
                  QWidget* parent = nullptr);
  const UnifiedModelCardData& card() const { return card_; }
  SettingsStatusBadge* statusBadge() const { return badge_; }
  SettingsActionButton* actionButton() const { return button_; }
  // Runs what a tap on the title does.
  void tap();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void applyColors();

  UnifiedModelCardData card_;
  ModelPickerCardActions actions_;
  bool requestRunning_;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QLabel* statusLine_ = nullptr;
  QLabel* error_ = nullptr;
  SettingsStatusBadge* badge_ = nullptr;
  SettingsActionButton* button_ = nullptr;
};

}  // namespace app
