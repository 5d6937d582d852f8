#include "app/core/foundation/values/tool_input.h"

namespace app {

QString toolInputKindName(ToolInputKind kind) {
  switch (kind) {
    case ToolInputKind::screenshot: return QStringLiteral("screenshot");
    case ToolInputKind::uploadedImage: return QStringLiteral("uploadedImage");
    case ToolInputKind::text: return QStringLiteral("text");
  }
  return {};
}

std::optional<ToolInputKind> toolInputKindFromName(const QString& name) {
  for (ToolInputKind kind : {ToolInputKind::screenshot, ToolInputKind::uploadedImage, ToolInputKind::text}) {
    if (toolInputKindName(kind) == name) return kind;
  }
  return std::nullopt;
}

ToolTransfer ToolTransferCodec::fromCapture(DesktopWindowKind target, const std::optional<QString>& imagePath,
                                            std::optional<std::int64_t> width, std::optional<std::int64_t> height,
                                            CaptureOptions options, const common::Clock& clock) {
  ToolTransfer transfer;
  transfer.transferId = QString::number(clock.wallMicros());
  transfer.target = target;
  if (imagePath) {
    ToolInput input;
    input.assetId = QStringLiteral("capture-") + QString::number(clock.wallMicros());
    input.kind = ToolInputKind::screenshot;
    input.path = *imagePath;
    input.revision = 1;
    input.width = width;
    input.height = height;
    input.captureEndToEndMs = options.captureEndToEndMs;
    transfer.input = std::move(input);
  }
  transfer.text = std::move(options.text);
  transfer.sourceLabel = std::move(options.sourceLabel);
  transfer.modulePayload = options.modulePayload.is_object() ? std::move(options.modulePayload) : common::Json::object();
  return transfer;
}

}  // namespace app
