#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace app {

struct SettingsState;

// The readable key of an action ("Esc", "Ctrl+T"), empty when it is unbound.
QString readableShortcut(const SettingsState& state, const QString& actionId);

// One row of the overlay chrome: an icon, its texts with thin dividers between the hints, in
// muted white on the glass. Information only; it ignores input.
class OverlayChromeRow : public QWidget {
  Q_OBJECT
 public:
  using Icon = std::function<void(QPainter&, const QRectF&)>;

  explicit OverlayChromeRow(QWidget* parent = nullptr);
  // `lead` in full white (bold when asked), then each hint after a divider.
  void set(Icon icon, double iconSize, double iconGap, QString lead, bool leadBold, QStringList hints,
           bool dividerBeforeFirst, double dividerGap = 9);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Icon icon_;
  double iconSize_ = 0;
  double iconGap_ = 0;
  QString lead_;
  bool leadBold_ = false;
  QStringList hints_;
  bool dividerBeforeFirst_ = true;
  double dividerGap_ = 9;
};

}  // namespace app
