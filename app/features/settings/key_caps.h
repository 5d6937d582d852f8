#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

namespace app {

// A hotkey text as one cap per "+"-separated piece, wrapped and centred.
class KeyCaps : public QWidget {
  Q_OBJECT

 public:
  explicit KeyCaps(QString hotkey, QWidget* parent = nullptr);

  void setHotkey(const QString& hotkey);
  const QString& hotkey() const { return hotkey_; }
  // What each cap shows, in order; an empty piece gives an empty cap.
  QStringList capTexts() const;
  // The caps' boxes when laid out at a width.
  QList<QRectF> capRects(int width) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString hotkey_;
};

}  // namespace app
