#include "platform/engine/engine_view.h"

#include <QLayout>
#include <QMetaObject>
#include <QTimer>
#include <QVBoxLayout>

namespace platform {

EngineView::EngineView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

void EngineView::setContent(QWidget* content) {
  if (content == content_) return;
  delete content_;
  content_ = content;
  if (content_) layout()->addWidget(content_);
  if (isVisible()) update();  // new content: all of it is new
  scheduleFrame();
}

void EngineView::addNextFrameCallback(std::function<void()> callback) {
  if (!callback) return;
  frameCallbacks_.push_back(std::move(callback));
  scheduleFrame();
}

void EngineView::forceRedraw() {
  if (isVisible())
    repaint();
  else
    scheduleFrame();
}

void EngineView::scheduleFrame() {
  if (isVisible()) {
    // Any frame completes the callbacks: one pixel is enough, where the whole view of a
    // desktop-sized window costs a full repaint.
    update(QRect(0, 0, 1, 1));
    return;
  }
  if (hiddenFrameQueued_ || frameCallbacks_.empty()) return;
  hiddenFrameQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    hiddenFrameQueued_ = false;
    if (isVisible()) return;  // shown meanwhile: the paint will finish the frame
    ensurePolished();
    if (layout()) layout()->activate();
    frameDone();
  });
}

void EngineView::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  frameDone();
}

void EngineView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!frameCallbacks_.empty()) update();
}

void EngineView::frameDone() {
  if (frameCallbacks_.empty()) return;
  // After the frame, not inside it: a callback may show or resize the window.
  QMetaObject::invokeMethod(this, &EngineView::runFrameCallbacks, Qt::QueuedConnection);
}

void EngineView::runFrameCallbacks() {
  auto callbacks = std::move(frameCallbacks_);
  frameCallbacks_.clear();
  for (auto& callback : callbacks) callback();
}

}  // namespace platform
