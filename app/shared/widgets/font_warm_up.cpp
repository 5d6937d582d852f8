#include "app/shared/widgets/font_warm_up.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace app {
namespace {

// The rest of `pieces` from `next` on.
struct IdlePieces {
  std::vector<std::function<bool()>> pieces;
  std::size_t next = 0;
  std::chrono::milliseconds gap;
};

void runNext(QPointer<QObject> owner, std::shared_ptr<IdlePieces> run, std::chrono::milliseconds wait) {
  if (!owner || run->next >= run->pieces.size()) return;
  QTimer::singleShot(wait, owner, [owner, run] {
    if (!run->pieces[run->next]()) ++run->next;
    runNext(owner, run, run->gap);
  });
}

}  // namespace

void drawOffScreen(QSizeF size, qreal ratio, const std::function<void(QPainter&)>& draw) {
  QImage canvas((size * ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(ratio);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  draw(painter);
}

void drawFontSample(const FontSample& sample) {
  const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;  // the screen's glyphs, not a scaled copy
  drawOffScreen(QSizeF(1200, 32), ratio, [&sample](QPainter& painter) {
    painter.setFont(sample.font);
    painter.drawText(QPointF(0, 24), sample.text);
  });
}

void runInIdlePieces(QObject* owner, std::vector<std::function<bool()>> pieces, std::chrono::milliseconds delay,
                     std::chrono::milliseconds gap) {
  auto run = std::make_shared<IdlePieces>(IdlePieces{std::move(pieces), 0, gap});
  runNext(owner, std::move(run), delay);
}

}  // namespace app
