#pragma once

#include <QApplication>
#include <QInputMethodEvent>
#include <QWidget>

namespace app::testing {

// Types text the way an input method commits it, so any script goes in (key clicks are ASCII only).
inline void typeText(QWidget* field, const QString& text) {
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QApplication::sendEvent(field, &commit);
}

}  // namespace app::testing
