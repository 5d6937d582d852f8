#include "app/core/settings/general/settings_controller.h"

#include <cmath>

#include "app/core/settings/general/hotkey_descriptor.h"
#include "app/core/settings/general/shortcut_bindings.h"
#include "app/core/foundation/storage/directory_access_validator.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/theme/theme_registry.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/channel/windows_window_lifecycle.h"

// Every co_await below stands in a plain statement of its own: GCC miscompiles co_await inside
// conditions, ?: and braced initialisers.

namespace app {
namespace {

const QString kShortcuts = QStringLiteral("settings.shortcuts");

std::optional<QString> canonicalOrNull(const QString& text) {
  try {
    return HotkeyDescriptor::parse(text).canonical();
  } catch (const HotkeyParseException&) {
    return std::nullopt;
  }
}

void setBinding(ShortcutMap& map, const QString& id, std::optional<QString> text) {
  for (auto& [key, value] : map) {
    if (key == id) value = std::move(text);
  }
}

double clampOpacity(double x) { return std::isfinite(x) ? std::clamp(x, 0.1, 1.0) : 1.0; }

}  // namespace

SettingsController::SettingsController(Prefs& prefs, WindowsWindowLifecycle* host,
                                       const DirectoryAccessValidator& validator, QObject* parent)
    : QObject(parent), prefs_(prefs), host_(host), validator_(validator) {}

SettingsController::~SettingsController() = default;

void SettingsController::publish(SettingsState next) {
  next.loaded = state_.loaded;
  state_ = std::move(next);
  emit stateChanged(state_);
}

QString SettingsController::encodeShortcuts(const ShortcutMap& shortcuts) {
  common::Json object = common::Json::object();
  for (const ShortcutDefinition& d : ShortcutBindings::definitions()) {
    std::optional<QString> text;
    for (const auto& [id, value] : shortcuts) {
      if (id == d.id) text = value;
    }
    object[d.id.toStdString()] = text ? common::Json(text->toStdString()) : common::Json(nullptr);
  }
  return QString::fromStdString(common::writeJson(object));
}

QCoro::Task<ShortcutMap> SettingsController::loadShortcuts() {
  ShortcutMap map = SettingsState::defaultShortcuts();
  const std::optional<QString> stored = co_await prefs_.getString(kShortcuts);
  if (stored && !stored->isEmpty()) {
    const auto json = common::parseJson(stored->toStdString());
    if (json && json->is_object()) {
      for (const auto& [key, value] : json->items()) {
        const QString id = QString::fromStdString(key);
        if (!ShortcutBindings::definitionFor(id)) continue;
        if (value.is_null()) {
          setBinding(map, id, std::nullopt);
        } else if (value.is_string() && !value.get<std::string>().empty()) {
          if (const auto canonical = canonicalOrNull(QString::fromStdString(value.get<std::string>()))) {
            setBinding(map, id, canonical);
          }
        }
      }
      co_return map;
    }
  }
  const std::optional<QString> legacy = co_await prefs_.getString(QStringLiteral("settings.hotkey"));
  const QString upper = legacy.value_or(QString()).trimmed().toUpper();
  if (upper.isEmpty() || upper == u"F1") co_return map;  // F1 was the earlier default
  if (const auto canonical = canonicalOrNull(upper)) setBinding(map, QStringLiteral("capture.start"), canonical);
  co_return map;
}

QCoro::Task<void> SettingsController::load() {
  SettingsState next = state_;
  bool startup = false;
  if (host_) startup = co_await host_->isStartupEnabled();
  next.startupEnabled = startup;
  const std::optional<bool> bubble = co_await prefs_.getBool("settings.screenshotBubble");
  next.screenshotBubble = bubble.value_or(true);
  const std::optional<QString> bubbleText = co_await prefs_.getString("settings.screenshotBubbleConfig");
  const std::optional<ScreenshotBubbleConfig> bubbleConfig = ScreenshotBubbleConfig::decode(bubbleText);
  const std::optional<QString> themeId = co_await prefs_.getString("settings.themeId");
  next.themeId = ThemeRegistry::resolve(themeId.value_or(QString())).id;
  const std::optional<QString> styleText = co_await prefs_.getString("settings.captureSelectionStyle");
  next.captureSelectionStyle = CaptureSelectionStyle::decode(styleText).value_or(CaptureSelectionStyle());
  const std::optional<bool> transparency = co_await prefs_.getBool("settings.toolWindowTransparencyEnabled");
  next.toolWindowTransparencyEnabled = transparency.value_or(false);
  const std::optional<double> opacity = co_await prefs_.getDouble("settings.toolWindowOpacity");
  next.toolWindowOpacity = clampOpacity(opacity.value_or(1.0));
  const std::optional<bool> backgroundOcr = co_await prefs_.getBool("history.backgroundOcr");
  if (backgroundOcr != true) co_await prefs_.setBool("history.backgroundOcr", true);
  const ShortcutMap shortcuts = co_await loadShortcuts();
  next.shortcuts = shortcuts;
  const std::optional<bool> saveHistory = co_await prefs_.getBool("settings.saveHistory");
  next.saveHistory = saveHistory.value_or(true);
  const std::optional<QString> historyRoot = co_await prefs_.getString("history.rootPath");
  next.historyRootPath = historyRoot.value_or(QString());
  const std::optional<QString> mode = co_await prefs_.getString("settings.themeMode");
  next.themeMode = mode == u"light" ? AppThemeMode::light : mode == u"dark" ? AppThemeMode::dark : AppThemeMode::auto_;
  const std::optional<QString> palette = co_await prefs_.getString("settings.darkPalette");
  next.darkPalette = palette == u"black" ? AppDarkPalette::black : AppDarkPalette::blue;
  const std::optional<bool> tray = co_await prefs_.getBool("settings.trayIconVisible");
  next.trayIconVisible = tray.value_or(true);
  next.screenshotBubbleConfig = bubbleConfig.value_or(ScreenshotBubbleConfig()).copyWith({.themeId = next.themeId});
  next.shortcutErrors.clear();
  state_.loaded = true;
  publish(std::move(next));
  if (host_) co_await host_->setTrayScreenshotBubbleChecked(state_.screenshotBubble);
}

void SettingsController::clearError(SettingsState& next, const QString& actionId) {
  next.shortcutErrors.remove(actionId);
}

void SettingsController::recordError(const QString& actionId, const QString& message) {
  SettingsState next = state_;
  next.shortcutErrors.insert(actionId, message);
  publish(std::move(next));
}

QCoro::Task<void> SettingsController::storeShortcuts(ShortcutMap shortcuts, QString actionId) {
  const QString encoded = encodeShortcuts(shortcuts);
  co_await prefs_.setString(kShortcuts, encoded);
  SettingsState next = state_;
  next.shortcuts = std::move(shortcuts);
  clearError(next, actionId);
  publish(std::move(next));
}

QCoro::Task<bool> SettingsController::setShortcut(QString actionId, QString text) {
  const QString upper = text.trimmed().toUpper();
  if (upper.isEmpty()) {
    const bool cleared = co_await clearShortcut(actionId);
    co_return cleared;
  }
  if (!ShortcutBindings::definitionFor(actionId)) {
    recordError(actionId, QStringLiteral("未知的快捷键功能"));
    co_return false;
  }
  QString canonical;
  try {
    canonical = HotkeyDescriptor::parse(upper).canonical();
  } catch (const HotkeyParseException& e) {
    recordError(actionId, e.message());
    co_return false;
  }
  for (const ShortcutDefinition& d : ShortcutBindings::definitions()) {
    if (d.id != actionId && state_.shortcutFor(d.id) == canonical) {
      recordError(actionId, QStringLiteral("与“") + d.label + QStringLiteral("”重复"));
      co_return false;
    }
  }
  if (state_.shortcutFor(actionId) == canonical) {
    SettingsState next = state_;
    clearError(next, actionId);
    publish(std::move(next));
    co_return true;
  }
  if (ShortcutBindings::isGlobal(actionId)) {
    QString refusal;
    bool refused = false;
    try {
      if (!host_) throw ChannelError::missingHandler(WindowsWindowLifecycle::channelName(), "registerGlobalHotkey");
      co_await host_->registerGlobalHotkey(canonical);
    } catch (const ChannelError& e) {
      refused = true;
      refusal = e.message();
    }
    if (refused) {
      recordError(actionId, refusal.isEmpty() ? QStringLiteral("快捷键冲突或注册失败") : refusal);
      co_return false;
    }
  }
  ShortcutMap shortcuts = state_.shortcuts;
  setBinding(shortcuts, actionId, canonical);
  co_await storeShortcuts(std::move(shortcuts), actionId);
  co_return true;
}

QCoro::Task<bool> SettingsController::clearShortcut(QString actionId) {
  if (!ShortcutBindings::definitionFor(actionId)) {
    recordError(actionId, QStringLiteral("未知的快捷键功能"));
    co_return false;
  }
  if (ShortcutBindings::isGlobal(actionId) && host_) co_await host_->unregisterGlobalHotkey();
  ShortcutMap shortcuts = state_.shortcuts;
  setBinding(shortcuts, actionId, std::nullopt);
  co_await storeShortcuts(std::move(shortcuts), actionId);
  co_return true;
}

QCoro::Task<bool> SettingsController::resetShortcut(QString actionId) {
  const ShortcutDefinition* d = ShortcutBindings::definitionFor(actionId);
  if (!d) co_return false;
  const bool set = co_await setShortcut(actionId, d->defaultHotkey);
  co_return set;
}

QCoro::Task<void> SettingsController::setSaveHistory(bool value) {
  publishField(&SettingsState::saveHistory, value);
  co_await prefs_.setBool("settings.saveHistory", value);
}

QCoro::Task<bool> SettingsController::setHistoryRootPath(QString path) {
  const QString absolute = validator_.validateExisting(path);
  publishField(&SettingsState::historyRootPath, absolute);
  co_await prefs_.setString("history.rootPath", absolute);
  co_return true;
}

QCoro::Task<void> SettingsController::setThemeMode(AppThemeMode mode) {
  publishField(&SettingsState::themeMode, mode);
  co_await prefs_.setString("settings.themeMode", themeModeName(mode));
}

QCoro::Task<void> SettingsController::setDarkPalette(AppDarkPalette palette) {
  publishField(&SettingsState::darkPalette, palette);
  co_await prefs_.setString("settings.darkPalette", darkPaletteName(palette));
}

QCoro::Task<void> SettingsController::setThemeId(QString id) {
  const QString resolved = ThemeRegistry::resolve(id).id;
  if (resolved == state_.themeId) co_return;
  const ScreenshotBubbleConfig& current = state_.screenshotBubbleConfig;
  const ScreenshotBubbleAppearance appearance =
      current.appearance().copyWith({.selectedId = ScreenshotBubbleAppearance::petId(resolved)});
  SettingsState next = state_;
  next.themeId = resolved;
  next.screenshotBubbleConfig = current.copyWith({.appearance = appearance, .themeId = resolved});
  publish(std::move(next));
  co_await prefs_.setString("settings.themeId", resolved);
  const QString encoded = state_.screenshotBubbleConfig.encode();
  co_await prefs_.setString("settings.screenshotBubbleConfig", encoded);
}

QCoro::Task<void> SettingsController::setStartupEnabled(bool value) {
  if (!host_) throw ChannelError::missingHandler(WindowsWindowLifecycle::channelName(), "setStartupEnabled");
  co_await host_->setStartupEnabled(value);
  publishField(&SettingsState::startupEnabled, value);
}

QCoro::Task<void> SettingsController::setTrayIconVisible(bool value) {
  // The job is a plain lambda around a member coroutine, so no coroutine state lives in the
  // queue's copy of the lambda.
  co_await trayQueue_.run([this, value] { return applyTrayIconVisible(value); });
}

QCoro::Task<void> SettingsController::applyTrayIconVisible(bool value) {
  if (!host_) throw ChannelError::missingHandler(WindowsWindowLifecycle::channelName(), "setTrayIconVisible");
  co_await host_->setTrayIconVisible(value);
  co_await prefs_.setBool("settings.trayIconVisible", value);
  publishField(&SettingsState::trayIconVisible, value);
}

QCoro::Task<void> SettingsController::setScreenshotBubble(bool value) {
  publishField(&SettingsState::screenshotBubble, value);
  co_await prefs_.setBool("settings.screenshotBubble", value);
  if (host_) co_await host_->setTrayScreenshotBubbleChecked(value);
}

QCoro::Task<void> SettingsController::setScreenshotBubbleConfig(ScreenshotBubbleConfig config) {
  publishField(&SettingsState::screenshotBubbleConfig, config);
  const QString encoded = config.encode();
  co_await prefs_.setString("settings.screenshotBubbleConfig", encoded);
}

QCoro::Task<void> SettingsController::setCaptureSelectionStyle(CaptureSelectionStyle style) {
  publishField(&SettingsState::captureSelectionStyle, style);
  const QString encoded = style.encode();
  co_await prefs_.setString("settings.captureSelectionStyle", encoded);
}

QCoro::Task<void> SettingsController::setToolWindowTransparencyEnabled(bool value) {
  publishField(&SettingsState::toolWindowTransparencyEnabled, value);
  co_await prefs_.setBool("settings.toolWindowTransparencyEnabled", value);
}

QCoro::Task<bool> SettingsController::setToolWindowOpacity(double value) {
  if (!std::isfinite(value)) co_return false;
  publishField(&SettingsState::toolWindowOpacity, clampOpacity(value));
  co_await prefs_.setDouble("settings.toolWindowOpacity", state_.toolWindowOpacity);
  co_return true;
}

}  // namespace app
