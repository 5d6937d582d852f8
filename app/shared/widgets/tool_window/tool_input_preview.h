#pragma once

#include <QDateTime>
#include <QImage>
#include <QWidget>

#include <optional>

#include "app/core/foundation/values/tool_input.h"

namespace app {

// The framed preview of a tool input's image: the image fitted inside a dark rounded frame, or
// an empty state that says why there is none ("图片文件不可用", "图片无法解码"; nothing without an input).
class ToolInputPreview : public QWidget {
  Q_OBJECT
 public:
  explicit ToolInputPreview(std::optional<ToolInput> input = std::nullopt, QWidget* parent = nullptr);

  void setInput(std::optional<ToolInput> input);
  // The empty state's text now ("" for the plain fill without an input), or none while the image shows.
  std::optional<QString> emptyText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The decoded image of the input's file, read again only when the file changed.
  const QImage& image() const;

  std::optional<ToolInput> input_;
  mutable QString decodedPath_;
  mutable QDateTime decodedStamp_;
  mutable QImage decoded_;
};

}  // namespace app
