#include "app/features/color/color_palette_notice_messages.h"

#include "app/core/color/color_messages.h"

namespace app {

namespace {

const Message<NoPayload, NoReply>& payloadless(ColorPaletteNotice::Kind kind) {
  switch (kind) {
    case ColorPaletteNotice::Kind::stopSampling: return kColorPaletteStopSamplingMessage;
    case ColorPaletteNotice::Kind::closing: return kToolWindowCloseRequestedMessage;
    case ColorPaletteNotice::Kind::toggleSampling:
    case ColorPaletteNotice::Kind::pinChanged: break;
  }
  return kColorPaletteToggleSamplingMessage;
}

}  // namespace

MessageName ColorPaletteNotice::name() const {
  return kind == Kind::pinChanged ? kColorPalettePinChangedMessage.name : payloadless(kind).name;
}

QCoro::Task<void> sendColorPaletteNotice(MessageLine line, ColorPaletteNotice notice) {
  if (notice.kind == ColorPaletteNotice::Kind::pinChanged) {
    QCoro::Task<NoReply> pinning =
        line.send(kColorPalettePinChangedMessage, ColorPalettePinRequest{notice.pinned}, QString());
    co_await std::move(pinning);
    co_return;
  }
  QCoro::Task<NoReply> telling = line.send(payloadless(notice.kind), NoPayload{}, QString());
  co_await std::move(telling);
}

}  // namespace app
