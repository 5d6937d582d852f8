#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

#include "app/core/tool_windows/tool_input.h"

namespace app {

// The picture of a tool input, fitted whole into the area over a dark panel at the tool-window
// opacity; "图片文件不可用" when its file is gone or does not decode.
class ToolInputPreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kUnavailable = "图片文件不可用";

  explicit ToolInputPreview(QWidget* parent = nullptr);
  void setInput(const std::optional<ToolInput>& input);
  bool available() const { return !image_.isNull(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString path_;
  QImage image_;
};

}  // namespace app
