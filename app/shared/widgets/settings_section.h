#pragma once

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace app {

// A card of the settings pages: bg.card, 1 px divider.normal border, radius 12.
class SettingsSection : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsSection(const QList<QWidget*>& children = {}, QWidget* parent = nullptr);
  void addChild(QWidget* child);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* column_;
};

// Each item in its own section, 16 px apart.
class SettingsModule : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsModule(const QList<QWidget*>& items, QWidget* parent = nullptr);
  QList<SettingsSection*> sections() const { return sections_; }

 private:
  QList<SettingsSection*> sections_;
};

}  // namespace app
