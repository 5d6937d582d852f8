#pragma once

#include <QImage>
#include <QList>

namespace app {

// The blurred, shrunk copies of one picture that its blur marks read, kept while the picture is
// shown: a blur mark being drawn or resized crops the copy for its strength instead of blurring
// its whole area again on every pointer move. A copy is shrunk so that sigma stays about two
// pixels, so a strong blur of a 4K desktop keeps only a few megabytes.
class BlurredSourceCache {
 public:
  // The whole of `source` at `shrunkSize`, blurred with these sigmas (in shrunk pixels).
  const QImage& blurred(const QImage& source, QSize shrunkSize, double sigmaX, double sigmaY);
  void clear();
  qsizetype entryCount() const { return entries_.size(); }

 private:
  struct Entry {
    QSize size;
    double sigmaX = 0;
    double sigmaY = 0;
    QImage image;
  };

  static constexpr qsizetype kMaxEntries = 2;  // the marks of one overlay rarely use more strengths
  qint64 sourceKey_ = 0;
  QList<Entry> entries_;  // most recently used first
};

}  // namespace app
