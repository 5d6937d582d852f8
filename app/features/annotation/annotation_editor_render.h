#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>

#include <optional>

#include "app/core/annotation/mark.h"
#include "app/core/annotation/sticky_pictures.h"
#include "app/core/history/history_save_request.h"

namespace app {

// The picture with the marks drawn over it, on a canvas of `size`: the picture at its natural size
// from the top-left corner, cut at the canvas's edges. Safe on any thread.
QImage paintAnnotatedImage(const QImage& picture, QSize size, const QList<Mark>& marks, bool paintSequenceBadges,
                           const StickyPictures& stickyPictures = {});

// The rendered file of a history save: the editor's marks (its annotationsJson, with badges unless the
// session in its module state has numbering off) drawn over the saved picture, as PNG at the picture's
// size. None when the request has no marks to draw. Throws StateError saying why the marks or the
// picture cannot be read. Blocking: for a worker thread; sticky pictures are read from below
// `stickyAssetRoot`.
std::optional<QByteArray> renderSavedAnnotations(const HistorySaveRequest& request, const QByteArray& picture,
                                                 const QString& stickyAssetRoot);

}  // namespace app
