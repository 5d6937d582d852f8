#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include <optional>

#include "app/core/annotation/mark_style.h"

namespace app {

// The key of a sticky note's picture: the user's image path, else its template's asset path; none
// for a note drawn with its template decoration alone.
std::optional<QString> stickyPictureKey(const MarkStyle& style);

// Decoded sticky note pictures, a plain value that any thread may read: what a render on a worker
// thread draws, so a copied note shows the picture the screen showed.
class StickyPictures {
 public:
  void insert(const QString& key, const QImage& picture) { pictures_.insert(key, picture); }
  // A null image when the note has no picture here.
  QImage pictureFor(const MarkStyle& style) const;
  bool isEmpty() const { return pictures_.isEmpty(); }

 private:
  QHash<QString, QImage> pictures_;
};

}  // namespace app
