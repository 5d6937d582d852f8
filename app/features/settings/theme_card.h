#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace app {

class SettingsController;
struct ThemeDefinition;

// One theme: its cover with the name on a dark strip; a thicker focus border when selected. A
// theme without a cover drawing shows the surface colour.
class ThemeCard : public QWidget {
  Q_OBJECT

 public:
  ThemeCard(const ThemeDefinition& theme, std::function<void()> onTap, QWidget* parent = nullptr);

  const QString& themeId() const { return themeId_; }
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  bool hasCover() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The cover drawn for the card's size; null when the theme has no cover drawing.
  const QImage& cover();

  QString themeId_;
  QString name_;
  QString coverAsset_;
  QImage cover_;
  QSize coverFor_;
  std::function<void()> onTap_;
  bool selected_ = false;
};

// Two columns of theme cards, 120 px high, in the registry's order. It follows the theme id
// alone, so other settings do not touch it.
class ThemeCardGrid : public QWidget {
  Q_OBJECT

 public:
  explicit ThemeCardGrid(SettingsController& controller, QWidget* parent = nullptr);
  QList<ThemeCard*> cards() const { return cards_; }
  ThemeCard* card(const QString& themeId) const;
  int selectionUpdates() const { return selectionUpdates_; }

 private:
  void select(const QString& themeId);

  QList<ThemeCard*> cards_;
  QString selectedId_;
  int selectionUpdates_ = 0;
};

}  // namespace app
