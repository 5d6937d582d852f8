#pragma once

#include <optional>

#include "app/core/annotation/mark_enums.h"
#include "app/shared/widgets/app_icon.h"

namespace app::AnnotationEditorIcons {

// The dock's tool icons: none is the selection tool.
AppIcon tool(std::optional<MarkType> tool);
AppIcon numbers();
AppIcon undo();
AppIcon redo();
AppIcon cropFree();
AppIcon save();
AppIcon sweep();
AppIcon eyedropper();

}  // namespace app::AnnotationEditorIcons
