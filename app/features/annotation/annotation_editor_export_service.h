#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "app/features/annotation/annotation_editor_state.h"
#include "common/clock.h"
#include "common/lifetime.h"

namespace app {

class ImageOutputStore;
class StickyTemplateImageCache;

// A verified PNG export of the editor's image with its marks.
struct AnnotationExport {
  QString path;
  QString sourcePath;
  QSize size;
  qsizetype markCount = 0;
  qint64 revision = 0;
  std::optional<QString> recordId;
  qint64 savedRevision = 0;
  qsizetype byteLength = 0;
};

// Renders the editor's image with its marks into one PNG at the image's pixel size, for the
// clipboard and for exports into the image output folder. Keeps no state and never changes the
// editor: both operations work on the state they are given. A render or export still open when the
// service goes (its window closed) ends with StateError and touches nothing of it.
class AnnotationEditorExportService {
 public:
  AnnotationEditorExportService(ImageOutputStore* output, StickyTemplateImageCache* stickyImages,
                                const common::Clock& clock = common::systemClock());

  // Throws StateError with the reason.
  QCoro::Task<QByteArray> renderPng(AnnotationEditorState state);
  // The written file. A refusal the agent reads throws AnnotationCommandFailure (the existing file's
  // "path" in its details); output store and file failures throw their own errors.
  QCoro::Task<AnnotationExport> exportPng(std::optional<QString> requestedName, bool overwrite, AnnotationEditorState state);

 private:
  struct Source {
    QImage pixels;
    QByteArray bytes;
    int width = 0;
    int height = 0;
  };
  struct SourceFailure {
    const char* code;
    QString message;
  };

  QCoro::Task<std::variant<Source, SourceFailure>> loadSource(const AnnotationEditorState& state);
  QCoro::Task<QByteArray> renderAnnotatedPng(Source source, AnnotationEditorState state);

  ImageOutputStore* output_;
  StickyTemplateImageCache* stickyImages_;
  const common::Clock& clock_;
  common::Lifetime lifetime_;  // last: it ends first
};

}  // namespace app
