#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/values/tool_input.h"

namespace app {

// One reply image open in an image editor of its own, which never touches the editor tab's saved
// session; it lives as long as the dialog that shows it.
class AiReplyImageEditing {
 public:
  virtual ~AiReplyImageEditing() = default;
  // The editor's view; the dialog owns it and deletes it before the editing ends.
  virtual QWidget* createEditor(QWidget* parent) = 0;
  // Writes the edited image as a new file and gives it as the image's next revision. Throws what
  // went wrong.
  virtual QCoro::Task<ToolInput> exportEdited() = 0;
};

// Opens the prepared (local) image in a new editor.
using AiReplyImageEditorFactory = std::function<std::unique_ptr<AiReplyImageEditing>(const ToolInput& image)>;

}  // namespace app
