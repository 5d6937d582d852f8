#pragma once

#include <QPoint>
#include <QString>

#include <functional>

#include "app/core/foundation/values/tool_input.h"
#include "common/expected.h"

class QWidget;

namespace app {

// Where an image of the chat lives for the user: its original path when it has one, else its path.
QString imageFileLocation(const ToolInput& image);

// Shows the file in the desktop's file manager (FileManager1 over D-Bus, else the folder opened
// with xdg-open); the path goes as one argument, never through a shell. Fails with "图片文件不存在"
// when no file is there.
common::Expected<void> revealImageFile(const QString& location);

using ImageFileRevealer = std::function<common::Expected<void>(const QString& location)>;

// The file menu of a chat image, opened at a screen position: "在文件管理器中显示" (while a file
// is at the image's location) and "复制图片地址" (while it has one). A failure of either is shown
// as the notice "图片操作失败：…" near `context`.
void showImageFileMenu(QWidget* context, const ToolInput& image, const QPoint& globalPosition,
                       ImageFileRevealer reveal = revealImageFile);

}  // namespace app
