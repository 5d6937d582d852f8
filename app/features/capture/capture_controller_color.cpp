// The colour picks of the capture controller: a capture whose surface shows the colour picker.
#include "app/features/capture/capture_controller.h"

#include "app/core/capture/capture_errors.h"
#include "app/core/color/color_palette_capture_port.h"
#include "app/features/capture/capture_navigation_port.h"
#include "app/features/capture/capture_window_port.h"
#include "app/core/annotation/color_sample_codec.h"
#include "common/log.h"
#include "common/timeout.h"

namespace app {

namespace {

QCoro::Task<void> waitForEvent(common::AsyncEvent event) { co_await event.wait(); }

}  // namespace

QCoro::Task<void> CaptureController::paletteSampling(bool sampling) {
  if (!d_.palette) co_return;
  try {
    co_await d_.palette->setSampling(sampling);
  } catch (const std::exception& e) {
    common::debugLog("capture", QStringLiteral("palette sampling not switched: ") + captureErrorText(e));
  }
}

QCoro::Task<void> CaptureController::giveBackRequester() {
  if (!colorPickRequester_) co_return;
  const DesktopWindowKind requester = *colorPickRequester_;
  colorPickRequester_.reset();
  co_await coordinator_->restoreAfterGlobalColorPick(requester);
}

QCoro::Task<void> CaptureController::startColorPicking(CaptureOrigin origin, std::optional<DesktopWindowKind> requester,
                                                       bool showPalette) {
  if (state_.phase != CapturePhase::idle || startInProgress_) co_return;
  pickerOpenedFromOverlay_ = false;
  requesterSampleDelivered_ = false;
  colorPickRequester_ = requester;
  co_await startCapture(true, origin);
  std::exception_ptr failure;
  if (showPalette && d_.palette) {
    const bool picking = state_.phase == CapturePhase::colorPicking;
    if (picking) {
      paletteShownAfterCapture_ = true;
    } else {
      try {
        co_await d_.palette->showAfterCapture();
      } catch (...) {
        failure = std::current_exception();
      }
    }
    // Also after a failed show: the palette's display follows the pick.
    co_await paletteSampling(picking);
  }
  if (requester && state_.phase != CapturePhase::colorPicking) co_await giveBackRequester();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<std::optional<QRgb>> CaptureController::pickGlobalColor() {
  if (state_.phase != CapturePhase::idle || startInProgress_) co_return std::nullopt;
  auto pick = std::make_shared<PendingColorPick>();
  pendingColorPick_ = pick;
  co_await startColorPicking(CaptureOrigin::settings, std::nullopt, false);
  std::optional<QRgb> colour;
  // A colour picked while the start was still finishing counts too.
  if (state_.phase == CapturePhase::colorPicking || pick->sample) {
    co_await pick->done.wait();
    if (pick->sample) colour = pick->sample->argb;
  }
  if (pendingColorPick_ == pick) {
    pendingColorPick_.reset();
    if (state_.phase == CapturePhase::colorPicking) co_await cancelCapture();
  }
  co_return colour;
}

QCoro::Task<void> CaptureController::openColorPicker() {
  if (state_.phase != CapturePhase::overlay || exitingOverlay_) co_return;
  pickerOpenedFromOverlay_ = true;
  CaptureState next = state_;
  next.phase = CapturePhase::colorPicking;
  overlayFrameReady_.emplace();
  const common::AsyncEvent frame = *overlayFrameReady_;
  setState(std::move(next));
  try {
    d_.navigation->push(kColorPickerRoute);
  } catch (...) {
    // No picker came up: the overlay goes on as it was.
    pickerOpenedFromOverlay_ = false;
    overlayFrameReady_.reset();
    CaptureState back = state_;
    back.phase = CapturePhase::overlay;
    setState(std::move(back));
    throw;
  }
  co_await common::withTimeout(waitForEvent(frame), d_.frameTimeout);
  if (!d_.palette) co_return;
  paletteShownAfterCapture_ = true;
  co_await d_.palette->setSampling(true);
}

bool CaptureController::pickAnnotationColor(AnnotationColorPickerRequest request) {
  if (state_.phase != CapturePhase::overlay || exitingOverlay_) return false;
  d_.navigation->push(kColorPickerRoute, std::any(std::move(request)));
  return true;
}

QCoro::Task<void> CaptureController::exitColorPicking() {
  if (state_.phase != CapturePhase::colorPicking || exitingOverlay_) co_return;
  if (!pickerOpenedFromOverlay_) {
    co_await cancelCapture();
    co_return;
  }
  pickerOpenedFromOverlay_ = false;
  co_await paletteSampling(false);
  CaptureState next = state_;
  next.phase = CapturePhase::overlay;
  setState(std::move(next));
  releaseOverlayFrameWaiters();
  d_.navigation->popIfPossible();
  // The overlay is presented again and takes the keyboard back: the palette window shown for
  // the pick may have had it.
  co_await d_.window->presentCaptureFrame();
}

QCoro::Task<void> CaptureController::handleGlobalColorSample(ColorSample sample) {
  // A click that lands after the pick ended goes nowhere.
  if (state_.phase != CapturePhase::colorPicking) co_return;
  if (const std::shared_ptr<PendingColorPick> pick = pendingColorPick_) {
    if (!pick->done.isSet()) {
      pick->sample = sample;
      pick->done.set();
    }
    co_await cancelCapture();
    co_return;
  }
  if (!colorPickRequester_) {
    if (d_.palette) co_await d_.palette->addSample(std::move(sample));
    co_return;
  }
  if (requesterSampleDelivered_) co_return;
  requesterSampleDelivered_ = true;
  std::exception_ptr failure;
  try {
    const DesktopWindowKind requester = *colorPickRequester_;
    co_await coordinator_->deliverGlobalColorSample(requester, sample);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    if (d_.palette) co_await d_.palette->addSample(sample);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  co_await cancelCapture();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace app
