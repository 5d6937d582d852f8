#pragma once

#include <QString>

#include <optional>

#include "app/core/foundation/values/desktop_window_kind.h"
#include "app/core/foundation/values/history_tool_context.h"
#include "common/clock.h"
#include "common/json.h"

namespace app {

enum class ToolInputKind { screenshot, uploadedImage, text };

QString toolInputKindName(ToolInputKind kind);
std::optional<ToolInputKind> toolInputKindFromName(const QString& name);

// One image or text handed to a tool.
struct ToolInput {
  QString assetId;
  ToolInputKind kind = ToolInputKind::screenshot;
  QString path;
  std::int64_t revision = 0;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  std::optional<QString> text;
  std::optional<double> captureEndToEndMs;
  std::optional<QString> originalPath;
  // Set by the chat's attachment store on a stored message's attachments.
  std::optional<QString> managedSha256;
  std::optional<QString> managedRelativePath;
  std::optional<std::int64_t> managedByteSize;
  std::optional<bool> missing;
};

// A request to open something in a tool.
struct ToolTransfer {
  QString transferId;
  DesktopWindowKind target = DesktopWindowKind::ocr;
  std::optional<ToolInput> input;
  std::optional<QString> text;
  std::optional<QString> sourceLabel;
  std::optional<HistoryToolContext> history;
  common::Json modulePayload = common::Json::object();  // the target tool's own, opaque here
};

// The named arguments of ToolTransferCodec::fromCapture.
struct ToolTransferCaptureOptions {
  std::optional<QString> text;
  QString sourceLabel = QStringLiteral("当前截图");
  common::Json modulePayload = common::Json::object();
  std::optional<double> captureEndToEndMs;
};

struct ToolTransferCodec {
  using CaptureOptions = ToolTransferCaptureOptions;

  // The transfer that opens a captured image file (or nothing, without a path) in `target`.
  static ToolTransfer fromCapture(DesktopWindowKind target, const std::optional<QString>& imagePath,
                                  std::optional<std::int64_t> width, std::optional<std::int64_t> height,
                                  CaptureOptions options = {}, const common::Clock& clock = common::systemClock());
};

}  // namespace app
