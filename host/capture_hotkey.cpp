#include "host/capture_hotkey.h"

#include "common/log.h"
#include "host/hotkey_combination.h"
#include "platform/system/global_hotkey.h"
#include "platform/system/key_chord_hook.h"
#include "platform/system/virtual_key.h"

namespace host {
namespace {

using platform::system::GlobalHotkey;

std::uint16_t xModifiers(std::uint32_t modifiers) {
  std::uint16_t result = 0;
  if (modifiers & kModShift) result |= GlobalHotkey::Shift;
  if (modifiers & kModControl) result |= GlobalHotkey::Control;
  if (modifiers & kModAlt) result |= GlobalHotkey::Alt;
  if (modifiers & kModWin) result |= GlobalHotkey::Super;
  return result;
}

}  // namespace

CaptureHotkey::CaptureHotkey(QObject* parent) : QObject(parent) {}

CaptureHotkey::~CaptureHotkey() { unregisterCaptureHotkey(); }

bool CaptureHotkey::registerCaptureHotkey(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  const auto spec = parseHotkey(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
  if (!spec) {
    return false;
  }
  if (spec->mainKeyCount == 1) {
    const std::uint32_t keysym = platform::system::keysymForVirtualKey(spec->firstKey);
    if (keysym == 0) {
      return false;
    }
    // The new combination is grabbed while the old one still holds, so a refusal (taken by
    // another program, or the same combination again) leaves the old one working.
    auto next = std::make_unique<GlobalHotkey>();
    if (const common::Expected<void> registered = next->registerHotkey(keysym, xModifiers(spec->modifiers)); !registered) {
      common::debugLog("hotkey", QStringLiteral("registration refused: ") + registered.error().message);
      return false;
    }
    connect(next.get(), &GlobalHotkey::pressed, this, [this] {
      if (mode_ == Mode::Registered) {
        emit pressed();
      }
    });
    const int nextId = hotkeyId_ == kFirstId ? kSecondId : kFirstId;
    registration_ = std::move(next);
    dropHook();
    hotkeyId_ = nextId;
    mode_ = Mode::Registered;
    text_ = text;
    return true;
  }
  if (!hook_) {
    auto hook = std::make_unique<platform::system::KeyChordHook>();
    if (const common::Expected<void> started = hook->start(); !started) {
      common::debugLog("hotkey", QStringLiteral("key hook unavailable: ") + started.error().message);
      return false;
    }
    connect(hook.get(), &platform::system::KeyChordHook::keyPressed, this, &CaptureHotkey::onChordKeyPressed);
    connect(hook.get(), &platform::system::KeyChordHook::keyReleased, this, &CaptureHotkey::onChordKeyReleased);
    hook_ = std::move(hook);
  }
  chord_.reset(spec->keys);
  registration_.reset();
  hotkeyId_ = 0;
  mode_ = Mode::Hook;
  text_ = text;
  return true;
}

void CaptureHotkey::unregisterCaptureHotkey() {
  registration_.reset();
  dropHook();
  hotkeyId_ = 0;
  mode_ = Mode::None;
  chord_.clear();
  text_.clear();
}

void CaptureHotkey::dropHook() {
  if (hook_) {
    hook_->stop();
    hook_.reset();
  }
}

void CaptureHotkey::onChordKeyPressed(int virtualKey) {
  if (mode_ == Mode::Hook && chord_.keyDown(virtualKey)) {
    // Posted, like the hook's message: the event leaves from the loop, not from the key reader.
    QMetaObject::invokeMethod(this, &CaptureHotkey::deliverChord, Qt::QueuedConnection);
  }
}

void CaptureHotkey::onChordKeyReleased(int virtualKey) {
  if (mode_ == Mode::Hook) {
    chord_.keyUp(virtualKey);
  }
}

void CaptureHotkey::deliverChord() {
  if (mode_ == Mode::Hook) {
    emit pressed();
  }
}

}  // namespace host
