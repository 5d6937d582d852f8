#pragma once

#include <qcoro/qcorotask.h>

#include "app/core/foundation/values/tool_input.h"

class QWidget;

namespace app {

// The title of a text file's preview: the last segment of its path, or "文件预览" without one.
QString textAttachmentPreviewTitle(const ToolInput& attachment);

// A dialog 640 wide and at most 520 high with the file's text, selectable and scrolling without
// scroll bars; completes when it closes.
QCoro::Task<void> showTextAttachmentPreview(QWidget* context, ToolInput attachment);

}  // namespace app
