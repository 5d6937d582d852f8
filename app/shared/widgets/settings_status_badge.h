#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace app {

enum class SettingsStatusKind { current, ready, downloading, failed, neutral };

// A small rounded status label whose colours follow its kind.
class SettingsStatusBadge : public QWidget {
  Q_OBJECT

 public:
  SettingsStatusBadge(QString label, SettingsStatusKind kind, std::optional<double> minWidth = std::nullopt,
                      QWidget* parent = nullptr);

  void setLabel(const QString& label);
  void setKind(SettingsStatusKind kind);
  const QString& label() const { return label_; }
  SettingsStatusKind kind() const { return kind_; }
  // Fill and label colour of the kind in the current look.
  std::pair<QColor, QColor> colors() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString label_;
  SettingsStatusKind kind_;
  std::optional<double> minWidth_;
};

}  // namespace app
