#include "platform/plugins/screen_info/screen_info.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace platform {

namespace {

Display describe(const QScreen* screen) {
  return {screen->name(), screen->geometry(), screen->availableGeometry(), screen->devicePixelRatio(),
          screen == QGuiApplication::primaryScreen()};
}

}  // namespace

ScreenInfo::ScreenInfo(QObject* parent) : QObject(parent) {
  auto watch = [this](QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &ScreenInfo::displaysChanged);
    connect(screen, &QScreen::availableGeometryChanged, this, &ScreenInfo::displaysChanged);
  };
  for (QScreen* screen : QGuiApplication::screens()) watch(screen);
  connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen* screen) {
    watch(screen);
    emit displaysChanged();
  });
  connect(qGuiApp, &QGuiApplication::screenRemoved, this, &ScreenInfo::displaysChanged);
  connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &ScreenInfo::displaysChanged);
}

QList<Display> ScreenInfo::displays() const {
  QList<Display> all;
  for (const QScreen* screen : QGuiApplication::screens()) all.append(describe(screen));
  std::stable_sort(all.begin(), all.end(), [](const Display& a, const Display& b) {
    if (a.primary != b.primary) return a.primary;
    return a.bounds.x() < b.bounds.x();
  });
  return all;
}

Display ScreenInfo::primaryDisplay() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? describe(screen) : Display{};
}

QPoint ScreenInfo::cursorPosition() const { return QCursor::pos(); }

}  // namespace platform
