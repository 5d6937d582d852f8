#include "host/window_state_trace.h"

#include <QEvent>
#include <QWidget>
#include <cstdio>

#include "host/native_trace.h"
#include "host/native_window_id.h"

namespace host {
namespace {

constexpr int kShowWindow = 24;
constexpr int kPositionChanged = 71;
constexpr int kNoSize = 0x1;
constexpr int kNoMove = 0x2;

void trace(const QWidget* window, int message, int w, const int* flags) {
  char line[160];
  const int n = std::snprintf(line, sizeof line, "hwnd=%016llX msg=%d w=%d visible=%d top=%d",
                              static_cast<unsigned long long>(nativeWindowId(window)), message, w,
                              window->isVisible() ? 1 : 0,
                              window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? 1 : 0);
  std::string text(line, static_cast<size_t>(n > 0 ? n : 0));
  if (flags != nullptr) {
    text += " flags=" + std::to_string(*flags);
  }
  writeNativeTrace(text);
}

}  // namespace

void WindowStateTrace::attach(QWidget* window) {
  if (window != nullptr) {
    window->installEventFilter(new WindowStateTrace(window));
  }
}

bool WindowStateTrace::eventFilter(QObject* watched, QEvent* event) {
  auto* window = qobject_cast<QWidget*>(watched);
  if (window != nullptr && window->isWindow()) {
    switch (event->type()) {
      case QEvent::Show:
        trace(window, kShowWindow, 1, nullptr);
        break;
      case QEvent::Hide:
        trace(window, kShowWindow, 0, nullptr);
        break;
      case QEvent::Move: {
        const int flags = kNoSize;
        trace(window, kPositionChanged, 0, &flags);
        break;
      }
      case QEvent::Resize: {
        const int flags = kNoMove;
        trace(window, kPositionChanged, 0, &flags);
        break;
      }
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace host
