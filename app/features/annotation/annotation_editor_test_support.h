#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

#include "app/core/foundation/storage/prefs.h"
#include "app/features/annotation/annotation_editor_controller.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app::test {

// A preference file in a temporary folder, opened afresh by each "restart".
struct PreferenceFixture {
  QTemporaryDir dir;
  std::unique_ptr<platform::PreferenceStore> store;
  std::unique_ptr<Prefs> prefs;

  PreferenceFixture() { reopen(); }
  void reopen() {
    prefs.reset();
    store = std::make_unique<platform::PreferenceStore>(dir.filePath("preferences.json"));
    prefs = std::make_unique<Prefs>([this] { return store.get(); });
  }
  // A w x h PNG filled with one colour, written into the folder.
  QString image(const QString& name, int w, int h, QColor fill = Qt::white) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(fill);
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
  }
};

inline ToolInput imageInput(const QString& path, std::int64_t w, std::int64_t h, QString assetId = QStringLiteral("asset-1")) {
  ToolInput input;
  input.assetId = std::move(assetId);
  input.kind = ToolInputKind::uploadedImage;
  input.path = path;
  input.revision = 1;
  input.width = w;
  input.height = h;
  return input;
}

inline Mark rectMark(const QString& id, QRectF rect = QRectF(10, 10, 40, 30), MarkType type = MarkType::rect) {
  Mark mark;
  mark.id = id;
  mark.type = type;
  mark.rect = rect;
  mark.style = defaultMarkStyle(type);
  return mark;
}

// Lets queued end-of-turn work run.
inline void drainEvents() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace app::test
