#pragma once

#include <QWidget>

namespace app {

// The page of a route whose screen is not part of this build: its title and a short note, in
// the page's colours.
class PendingPage : public QWidget {
  Q_OBJECT
 public:
  explicit PendingPage(QString title, QWidget* parent = nullptr);
  const QString& title() const { return title_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString title_;
};

}  // namespace app
