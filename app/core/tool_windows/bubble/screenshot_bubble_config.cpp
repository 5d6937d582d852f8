#include "app/core/tool_windows/bubble/screenshot_bubble_config.h"

#include <QSet>

#include "app/core/foundation/theme/theme_registry.h"
#include "common/json_fields.h"

namespace app {
namespace {

using A = ScreenshotBubbleAction;

struct ActionInfo {
  A action;
  const char* name;
  const char* label;
};

constexpr ActionInfo kActions[] = {
    {A::capture, "capture", "截图"},
    {A::selectImage, "selectImage", "选择图片"},
    {A::translation, "translation", "翻译"},
    {A::aiChat, "aiChat", "AI 问答"},
    {A::annotationEditor, "annotationEditor", "标注编辑"},
    {A::captureOcr, "captureOcr", "截图-OCR"},
    {A::captureAiChat, "captureAiChat", "截图-AI 问答"},
    {A::captureTranslation, "captureTranslation", "截图-翻译"},
    {A::captureAnnotationEditor, "captureAnnotationEditor", "截图-标注编辑"},
    {A::history, "history", "历史记录"},
};

const ActionInfo& info(A action) { return kActions[static_cast<int>(action)]; }

}  // namespace

const QList<A>& ScreenshotBubbleActionDetails::all() {
  static const QList<A> actions = [] {
    QList<A> out;
    for (const ActionInfo& a : kActions) out.append(a.action);
    return out;
  }();
  return actions;
}

QString ScreenshotBubbleActionDetails::name(A action) { return QString::fromLatin1(info(action).name); }

QString ScreenshotBubbleActionDetails::label(A action) { return QString::fromUtf8(info(action).label); }

bool ScreenshotBubbleActionDetails::isCapturing(A action) {
  return action == A::capture || action == A::captureOcr || action == A::captureAiChat ||
         action == A::captureTranslation || action == A::captureAnnotationEditor;
}

std::optional<A> ScreenshotBubbleActionDetails::fromName(const std::optional<QString>& name) {
  if (!name) return std::nullopt;
  for (const ActionInfo& a : kActions) {
    if (*name == QLatin1String(a.name)) return a.action;
  }
  return std::nullopt;
}

common::Json ScreenshotBubbleShortcut::toJson() const {
  return common::Json{{"action", ScreenshotBubbleActionDetails::name(action).toStdString()}, {"enabled", enabled}};
}

std::optional<ScreenshotBubbleShortcut> ScreenshotBubbleShortcut::fromJson(const common::Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto it = value.find("action");
  if (it == value.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw common::JsonTypeError("action", "string", common::jsonTypeName(*it));
  const auto action = ScreenshotBubbleActionDetails::fromName(QString::fromStdString(it->get<std::string>()));
  if (!action) return std::nullopt;
  const auto enabled = value.find("enabled");
  return ScreenshotBubbleShortcut{*action, enabled != value.end() && enabled->is_boolean() && enabled->get<bool>()};
}

ScreenshotBubbleConfig::ScreenshotBubbleConfig()
    : shortcuts_{{A::capture, true}, {A::selectImage, true}, {A::translation, false}, {A::aiChat, false}},
      themeId_(ThemeRegistry::defaultTheme().id) {}

QList<ScreenshotBubbleShortcut> ScreenshotBubbleConfig::normalizeShortcuts(
    const QList<ScreenshotBubbleShortcut>& shortcuts) {
  QSet<A> used;
  QList<ScreenshotBubbleShortcut> out;
  const auto firstUnused = [&] {
    for (A a : ScreenshotBubbleActionDetails::all()) {
      if (!used.contains(a)) return a;
    }
    return A::capture;  // unreachable: ten actions, four slots
  };
  for (ScreenshotBubbleShortcut s : shortcuts) {
    if (out.size() == kSlots) break;
    if (used.contains(s.action)) s.action = firstUnused();
    used.insert(s.action);
    out.append(s);
  }
  while (out.size() < kSlots) {
    const A a = firstUnused();
    used.insert(a);
    out.append({a, false});
  }
  return out;
}

QList<ScreenshotBubbleShortcut> ScreenshotBubbleConfig::enabledShortcuts() const {
  QList<ScreenshotBubbleShortcut> out;
  for (const auto& s : shortcuts_) {
    if (s.enabled) out.append(s);
  }
  return out;
}

ScreenshotBubbleConfig ScreenshotBubbleConfig::copyWith(const Changes& changes) const {
  ScreenshotBubbleConfig out = *this;
  out.primaryAction_ = changes.primaryAction.value_or(primaryAction_);
  out.shortcuts_ = normalizeShortcuts(changes.shortcuts.value_or(shortcuts_));
  out.appearance_ = changes.appearance.value_or(appearance_);
  out.themeId_ = ThemeRegistry::resolve(changes.themeId.value_or(themeId_)).id;
  return out;
}

common::Json ScreenshotBubbleConfig::toJson() const {
  common::Json shortcuts = common::Json::array();
  for (const auto& s : shortcuts_) shortcuts.push_back(s.toJson());
  return common::Json{{"primaryAction", ScreenshotBubbleActionDetails::name(primaryAction_).toStdString()},
                      {"shortcuts", shortcuts},
                      {"appearance", appearance_.toJson()},
                      {"themeId", themeId_.toStdString()}};
}

QString ScreenshotBubbleConfig::encode() const { return QString::fromStdString(common::writeJson(toJson())); }

std::optional<ScreenshotBubbleConfig> ScreenshotBubbleConfig::fromJson(const common::Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto primary = ScreenshotBubbleActionDetails::fromName(common::textOf(value, "primaryAction"));
  if (!primary) return std::nullopt;
  if (*primary == A::selectImage) primary = A::capture;
  const auto list = value.find("shortcuts");
  if (list == value.end() || !list->is_array()) return std::nullopt;
  QList<ScreenshotBubbleShortcut> shortcuts;
  for (const common::Json& entry : *list) {
    if (auto s = ScreenshotBubbleShortcut::fromJson(entry)) shortcuts.append(*s);
  }
  if (shortcuts.isEmpty()) return std::nullopt;
  const auto appearance = value.find("appearance");
  ScreenshotBubbleConfig out;
  return out.copyWith({.primaryAction = *primary,
                       .shortcuts = shortcuts,
                       .appearance = appearance == value.end()
                                         ? ScreenshotBubbleAppearance()
                                         : ScreenshotBubbleAppearance::fromJson(*appearance)
                                               .value_or(ScreenshotBubbleAppearance()),
                       .themeId = common::textOf(value, "themeId").value_or(QString())});
}

std::optional<ScreenshotBubbleConfig> ScreenshotBubbleConfig::decode(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  const auto json = common::parseJson(text->toStdString());
  if (!json) return std::nullopt;
  try {
    return fromJson(*json);
  } catch (const common::JsonTypeError&) {
    return std::nullopt;
  }
}

}  // namespace app
