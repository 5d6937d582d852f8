#include "app/features/capture/capture_early_cancel.h"

#include <QGuiApplication>
#include <QHash>
#include <QTimer>
#include <QWindow>

#include "app/core/settings/general/hotkey_descriptor.h"
#include "app/features/capture/capture_controller.h"
#include "common/log.h"
#include "platform/system/global_hotkey.h"

namespace app {
namespace {

using platform::system::GlobalHotkey;

// X keysyms of the main keys a cancel binding names most often.
std::optional<std::uint32_t> keysymFor(const QString& token) {
  static const QHash<QString, std::uint32_t> named{
      {QStringLiteral("ESC"), 0xff1b},       {QStringLiteral("ENTER"), 0xff0d},  {QStringLiteral("SPACE"), 0x20},
      {QStringLiteral("TAB"), 0xff09},       {QStringLiteral("BACKSPACE"), 0xff08}, {QStringLiteral("DELETE"), 0xffff},
      {QStringLiteral("INSERT"), 0xff63},    {QStringLiteral("HOME"), 0xff50},   {QStringLiteral("END"), 0xff57},
      {QStringLiteral("PAGEUP"), 0xff55},    {QStringLiteral("PAGEDOWN"), 0xff56}, {QStringLiteral("PAUSE"), 0xff13},
      {QStringLiteral("LEFT"), 0xff51},      {QStringLiteral("UP"), 0xff52},     {QStringLiteral("RIGHT"), 0xff53},
      {QStringLiteral("DOWN"), 0xff54}};
  if (const auto it = named.find(token); it != named.end()) return *it;
  if (token.size() == 1 && token[0].isLetterOrNumber() && token[0].unicode() < 0x80)
    return std::uint32_t(token[0].toLower().unicode());
  if (token.startsWith(QLatin1Char('F'))) {
    bool ok = false;
    const int n = token.mid(1).toInt(&ok);
    if (ok && n >= 1 && n <= 24) return std::uint32_t(0xffbe + n - 1);
  }
  return std::nullopt;
}

}  // namespace

CaptureEarlyCancel::CaptureEarlyCancel(CaptureController& controller,
                                       std::function<std::optional<QString>()> cancelBinding,
                                       std::function<QWindow*()> surface, QObject* parent)
    : QObject(parent), controller_(controller), cancelBinding_(std::move(cancelBinding)), surface_(std::move(surface)) {
  connect(&controller_, &CaptureController::starting, this, [this] {
    cancelPending_ = false;
    hold();
  });
  connect(&controller_, &CaptureController::stateChanged, this, &CaptureEarlyCancel::onState);
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &CaptureEarlyCancel::onFocusWindowChanged);
}

CaptureEarlyCancel::~CaptureEarlyCancel() = default;

std::optional<CaptureEarlyCancel::KeyCombination> CaptureEarlyCancel::combinationFor(const QString& binding) {
  try {
    const HotkeyDescriptor hotkey = HotkeyDescriptor::parse(binding);
    if (hotkey.keys().size() != 1) return std::nullopt;
    const std::optional<std::uint32_t> keysym = keysymFor(hotkey.keys().front());
    if (!keysym) return std::nullopt;
    KeyCombination combination{*keysym, 0};
    for (const QString& modifier : hotkey.modifiers()) {
      if (modifier == QStringLiteral("CTRL")) combination.modifiers |= GlobalHotkey::Control;
      else if (modifier == QStringLiteral("ALT")) combination.modifiers |= GlobalHotkey::Alt;
      else if (modifier == QStringLiteral("SHIFT")) combination.modifiers |= GlobalHotkey::Shift;
      else if (modifier == QStringLiteral("WIN")) combination.modifiers |= GlobalHotkey::Super;
    }
    return combination;
  } catch (const HotkeyParseException&) {
    return std::nullopt;
  }
}

bool CaptureEarlyCancel::holdingKey() const { return key_ && key_->isRegistered(); }

void CaptureEarlyCancel::onState(const CaptureState& state) {
  switch (state.phase) {
    case CapturePhase::capturing:
      break;
    case CapturePhase::overlay:
    case CapturePhase::colorPicking:
      if (cancelPending_) {
        cancelPending_ = false;
        // Out of the state change that reported the phase.
        QTimer::singleShot(0, &controller_, [controller = &controller_] { controller->cancel(); });
      }
      onFocusWindowChanged();
      break;
    default:
      cancelPending_ = false;
      release();
  }
}

void CaptureEarlyCancel::onFocusWindowChanged() {
  const CapturePhase phase = controller_.state().phase;
  // Once the surface has the keyboard the overlay's own keys take over.
  QWindow* focus = QGuiApplication::focusWindow();
  if ((phase == CapturePhase::overlay || phase == CapturePhase::colorPicking) && focus && surface_ && focus == surface_())
    release();
}

void CaptureEarlyCancel::hold() {
  if (holdingKey() || !cancelBinding_) return;
  const std::optional<QString> binding = cancelBinding_();
  const std::optional<KeyCombination> combination = binding ? combinationFor(*binding) : std::nullopt;
  if (!combination) return;
  if (!key_) {
    key_ = std::make_unique<GlobalHotkey>();
    connect(key_.get(), &GlobalHotkey::pressed, this, &CaptureEarlyCancel::pressed);
  }
  // Someone else holding the key only means an early press is not seen.
  if (const auto held = key_->registerHotkey(combination->keysym, combination->modifiers); !held)
    common::debugLog("capture", QStringLiteral("the cancel key is not held during the start: ") + held.error().message);
}

void CaptureEarlyCancel::release() {
  if (holdingKey()) key_->unregisterHotkey();
}

void CaptureEarlyCancel::pressed() {
  const CapturePhase phase = controller_.state().phase;
  if (phase == CapturePhase::idle || phase == CapturePhase::capturing) {
    cancelPending_ = true;  // the start is still on its way
  } else if (phase == CapturePhase::overlay || phase == CapturePhase::colorPicking) {
    controller_.cancel();
  }
}

}  // namespace app
