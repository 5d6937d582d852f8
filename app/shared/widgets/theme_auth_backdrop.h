#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QWidget>

namespace app {

// Puts the theme's guest artwork faintly behind a content view (7 % opacity, bottom right, 190 px wide).
class ThemeAuthBackdrop : public QWidget {
  Q_OBJECT

 public:
  explicit ThemeAuthBackdrop(QWidget* content, QWidget* parent = nullptr);

  QWidget* content() const { return content_; }
  // The asset this backdrop shows for the current theme; empty when it shows the content alone.
  QString artworkAsset() const;
  bool showsArtwork() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* content_;
  QString drawnAsset_;
  QSizeF drawnRoom_;
  QImage image_;
};

// The product logo in a square of the given size.
class BrandMark : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kAsset = "assets/branding/tolvane-gazelle-logo-white-rounded-128.png";

  explicit BrandMark(double size, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double size_;
  QImage logo_;
};

}  // namespace app
