#pragma once

#include <QPoint>
#include <QString>

#include "app/core/tool_windows/tool_input.h"
#include "common/expected.h"

class QWidget;

namespace app {

class LocalFileChecks;

// Where an image of the chat lives for the user: its original path when it has one, else its path.
QString imageFileLocation(const ToolInput& image);

// The file menu of a chat image at a screen position: reveal the file in the file manager, copy
// its location. Failures are shown as a notice near the widget.
void showImageFileMenu(QWidget* context, const ToolInput& image, const QPoint& globalPosition);

// Shows the file in the desktop's file manager (FileManager1 over D-Bus, else the folder opened
// with xdg-open); the path goes as one argument, never through a shell.
common::Expected<void> revealImageFile(const QString& location);

}  // namespace app
