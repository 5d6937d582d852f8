#include "app/shared/picture_input/picture_tool_actions.h"

#include "app/shared/widgets/tool_window/tool_panel.h"

namespace app {

ToolWindowActionModel pictureToolActionModel(PictureToolActions actions) {
  ToolWindowActionModel model;
  const auto button = [&](const char* id, AppIcon icon, const char* iconName, QString label, std::function<void()> run) {
    ToolWindowActionItem item;
    item.id = QString::fromLatin1(id);
    item.icon = std::move(icon);
    item.iconName = QString::fromLatin1(iconName);
    item.label = label;
    item.tooltip = std::move(label);
    item.onPressed = std::move(run);
    item.motion = actions.motion;
    model.items.push_back(std::move(item));
  };
  button("history", AppGlyph::history, "history",
         actions.historyOn ? QStringLiteral("关闭历史记录") : QStringLiteral("开启历史记录"), std::move(actions.onHistory));
  model.items.back().selected = actions.historyOn;
  if (actions.historyOn) model.items.back().color = actions.accent;
  ToolWindowActionItem divider;
  divider.id = std::move(actions.contentId);
  divider.separator = true;
  model.items.push_back(std::move(divider));
  button("screenshot", ToolPanelIcons::crop(), "crop", QStringLiteral("重新截图"), std::move(actions.onCapture));
  button("upload", AppGlyph::image, "image", QStringLiteral("选择图片"), std::move(actions.onPickImage));
  button("clear", ToolPanelIcons::sweep(), "sweep", std::move(actions.clearLabel), std::move(actions.onClear));
  return model;
}

}  // namespace app
