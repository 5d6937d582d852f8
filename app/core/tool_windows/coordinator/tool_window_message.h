#pragma once

#include <QString>

#include <cstdint>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/message_name.h"
#include "app/core/foundation/values/desktop_window_kind.h"
#include "common/clock.h"
#include "common/json.h"

namespace app {

// The envelope of every enveloped call between engines. `method` is the name as the wire carries
// it: a message made here names a MessageName, one decoded carries whatever text it came with.
struct ToolWindowMessage {
  std::int64_t protocolVersion = 1;
  QString requestId;
  DesktopWindowKind kind = DesktopWindowKind::ocr;
  QString method;
  common::Json payload = common::Json::object();
};

// Handles the messages of one kind that no table of the main window names.
class ToolWindowDelegate {
 public:
  virtual ~ToolWindowDelegate() = default;
  virtual QCoro::Task<common::Json> handle(ToolWindowMessage message) = 0;
};

// Encodes and decodes envelopes and makes request ids. The counter of counted ids lives as long
// as the codec (one per engine).
class ToolWindowMessageCodec {
 public:
  explicit ToolWindowMessageCodec(const common::Clock& clock = common::systemClock()) : clock_(clock) {}

  // The payload is moved into the envelope.
  static common::Json encode(ToolWindowMessage message);
  // Throws ChannelError "INVALID_TOOL_WINDOW_MESSAGE" for anything that is not an envelope. The
  // version is carried as read; a missing "method" takes the call's own name. The payload is
  // moved out of `arguments` (a conversation of megabytes is not copied on the window's loop).
  static ToolWindowMessage decode(const QString& callMethod, common::Json arguments);

  // The current microseconds as decimal text.
  QString timeId() const;
  // The same, a hyphen and this engine's running number: unique within the engine.
  QString requestId();
  // A message with a time id.
  ToolWindowMessage message(DesktopWindowKind kind, MessageName method, common::Json payload = common::Json::object()) const;

 private:
  const common::Clock& clock_;
  std::uint64_t counter_ = 0;
};

}  // namespace app
