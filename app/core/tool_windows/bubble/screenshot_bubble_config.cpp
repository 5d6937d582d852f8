#include "app/core/tool_windows/bubble/screenshot_bubble_config.h"

#include <QSet>

#include "app/core/foundation/theme/theme_registry.h"
#include "app/core/tool_windows/bubble/screenshot_bubble_messages.h"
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

QString ScreenshotBubbleConfig::encode() const { return QString::fromStdString(common::writeJson(toJson(*this))); }

std::optional<ScreenshotBubbleConfig> ScreenshotBubbleConfig::decode(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  const auto json = common::parseJson(text->toStdString());
  if (!json) return std::nullopt;
  try {
    return screenshotBubbleConfigFromJson(*json);
  } catch (const common::JsonTypeError&) {
    return std::nullopt;
  }
}

}  // namespace app
