#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

namespace app {

// The user's bubble images, decoded once off the GUI thread and kept while the chooser is open.
class BubbleImageCache : public QObject {
  Q_OBJECT

 public:
  explicit BubbleImageCache(QObject* parent = nullptr) : QObject(parent) {}

  // The decoded image of `path`; null while it is being read and when it cannot be decoded. The
  // first call starts the read; loaded() tells when it ends.
  QImage image(const QString& path);
  bool isPending(const QString& path) const { return pending_.contains(path); }

 signals:
  void loaded(const QString& path);

 private:
  QHash<QString, QImage> images_;
  QSet<QString> pending_;
};

}  // namespace app
