#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace app {

// The AI chat tab with the fixture conversation (table, code, a failed reply, images, colour
// cards), wide and below the 680 breakpoint, in both looks; `save` settles and writes the window.
void aiChatShots(const std::function<void(QWidget* window, const QString& name)>& save);

}  // namespace app
