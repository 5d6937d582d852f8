#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace app {

// The AI chat tab with the fixture conversation (table, code, a failed reply, images, colour
// cards), wide and below the 680 breakpoint, in both looks; a work task's progress dock; then the composer with draft
// attachments and its add menu, the image preview, the approval and the image return dialogs.
// `save` settles and writes the window.
void aiChatShots(const std::function<void(QWidget* window, const QString& name)>& save);

}  // namespace app
