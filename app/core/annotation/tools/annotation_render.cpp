// Renders a marks JSON document (a list of mark maps) over a base PNG into an output PNG.
// Usage: annotation_render <base.png> <marks.json> <out.png>
#include "app/core/annotation/annotation_painter.h"
#include "app/core/annotation/mark_codec.h"
#include "app/core/annotation/sticky_template_catalog.h"
#include "app/core/annotation/sticky_template_image_cache.h"
#include "common/expected.h"
#include "common/json.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication application(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: annotation_render <base.png> <marks.json> <out.png>\n");
    return 2;
  }
  const QImage base(QString::fromLocal8Bit(argv[1]));
  if (base.isNull()) {
    std::fprintf(stderr, "annotation_render: cannot read base image %s\n", argv[1]);
    return 1;
  }
  QFile file(QString::fromLocal8Bit(argv[2]));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "annotation_render: cannot open %s\n", argv[2]);
    return 1;
  }
  const QByteArray text = file.readAll();
  const auto parsed = common::parseJsonOrError(std::string_view(text.constData(), std::size_t(text.size())));
  if (!parsed) {
    std::fprintf(stderr, "annotation_render: %s is not valid JSON: %s\n", argv[2],
                 parsed.error().message.toStdString().c_str());
    return 1;
  }
  const common::Json& document = *parsed;
  app::AnnotationPainterInputs inputs;
  try {
    inputs.marks = app::markList(document);
  } catch (const app::MarkMapFormatError& error) {
    std::fprintf(stderr, "annotation_render: %s: %s\n", argv[2], error.what());
    return 1;
  }
  // Sticky pictures come from the generated assets beside the program.
  inputs.stickyPictures =
      app::StickyTemplateImageCache::readPictures(inputs.marks, QCoreApplication::applicationDirPath() + QStringLiteral("/data"));
  inputs.sourceBitmap = base.convertToFormat(QImage::Format_ARGB32);
  inputs.sourceImage = base;
  QImage canvas = base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  {
    QPainter painter(&canvas);
    app::AnnotationPainter(inputs).paint(painter, canvas.size());
  }
  if (!canvas.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
    std::fprintf(stderr, "annotation_render: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
