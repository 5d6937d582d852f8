// Writes the generated sticky template pictures (drawn by drawStickyTemplateArt), so no outside
// art is needed.
// Usage: sticky_template_art <output root>   (writes <root>/assets/sticky_templates/*.webp)
#include "app/core/annotation/sticky_template_art.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: sticky_template_art <output root>\n");
    return 2;
  }
  const QDir root(QString::fromLocal8Bit(argv[1]));
  if (!root.mkpath(QStringLiteral("assets/sticky_templates"))) {
    std::fprintf(stderr, "sticky_template_art: cannot create %s/assets/sticky_templates\n", argv[1]);
    return 1;
  }
  for (const auto& option : app::stickyTemplatePictures()) {
    const QString path = root.filePath(*option.assetPath);
    if (!app::drawStickyTemplateArt(option).save(path, "WEBP", 85)) {
      std::fprintf(stderr, "sticky_template_art: cannot write %s (is the WebP image plug-in installed?)\n",
                   qPrintable(path));
      return 1;
    }
  }
  return 0;
}
