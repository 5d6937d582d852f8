#pragma once

#include <QColor>
#include <QString>

#include <functional>

#include "app/shared/widgets/tool_window/tool_window_action_registry.h"

namespace app {

// What the header of a picture tool's tab (OCR, translation) offers.
struct PictureToolActions {
  bool historyOn = false;
  QColor accent;          // of the history switch while on
  QString contentId;      // the divider between the history switch and the tool's own actions
  QString clearLabel;
  AppIconMotion motion = AppIconMotion::none;
  std::function<void()> onHistory;
  std::function<void()> onCapture;
  std::function<void()> onPickImage;
  std::function<void()> onClear;
};

// The history switch, a divider, then "重新截图", "选择图片" and the clear action; each tooltip is
// its label.
ToolWindowActionModel pictureToolActionModel(PictureToolActions actions);

}  // namespace app
