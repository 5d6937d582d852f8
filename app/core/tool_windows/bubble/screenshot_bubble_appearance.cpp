#include "app/core/tool_windows/bubble/screenshot_bubble_appearance.h"

#include "app/core/foundation/theme/theme_registry.h"

namespace app {
namespace {

const QString kLogo = QStringLiteral("logo");
const QString kBlue = QStringLiteral("blue");
const QString kCustom = QStringLiteral("custom:");
const QString kPet = QStringLiteral("pet:");
const QString kBubble = QStringLiteral("bubble:");

}  // namespace

QStringList ScreenshotBubbleAppearance::normalizePaths(const QStringList& paths) {
  QStringList out;
  for (const QString& path : paths) {
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty() || out.contains(trimmed)) continue;
    out.append(trimmed);
    if (out.size() == kMaxCustomImages) break;
  }
  return out;
}

QString ScreenshotBubbleAppearance::normalizeSelectedId(const QString& id, const QStringList& paths) {
  if (id == kLogo || id == kBlue) return id;
  for (const ScreenshotBubbleChoice& choice : builtInChoices()) {
    if (choice.id == id) return id;
  }
  if (id.startsWith(kCustom) && paths.contains(id.mid(kCustom.size()))) return id;
  return kLogo;
}

ScreenshotBubbleAppearance ScreenshotBubbleAppearance::copyWith(const Changes& changes) const {
  ScreenshotBubbleAppearance out = *this;
  out.customImagePaths_ = normalizePaths(changes.customImagePaths.value_or(customImagePaths_));
  out.selectedId_ = normalizeSelectedId(changes.selectedId.value_or(selectedId_), out.customImagePaths_);
  out.showBorder_ = changes.showBorder.value_or(showBorder_);
  return out;
}

QList<ScreenshotBubbleChoice> ScreenshotBubbleAppearance::builtInChoices() {
  QList<ScreenshotBubbleChoice> choices;
  for (const ThemeDefinition* theme : ThemeRegistry::themes()) choices.append({bubbleId(theme->id), theme->bubbleLabel});
  for (const ThemeDefinition* theme : ThemeRegistry::themes()) choices.append({petId(theme->id), theme->petLabel});
  return choices;
}

bool ScreenshotBubbleAppearance::isPetSelected() const { return selectedId_ == kLogo || selectedId_.startsWith(kPet); }

bool ScreenshotBubbleAppearance::isBubbleSelected() const {
  return selectedId_ == kBlue || selectedId_.startsWith(kBubble);
}

bool ScreenshotBubbleAppearance::isCustomSelected() const { return selectedId_.startsWith(kCustom); }

std::optional<QString> ScreenshotBubbleAppearance::selectedCustomPath() const {
  if (!isCustomSelected()) return std::nullopt;
  return selectedId_.mid(kCustom.size());
}

QString ScreenshotBubbleAppearance::iconThemeId(const QString& themeId) const {
  for (const QString& prefix : {kPet, kBubble}) {
    if (selectedId_.startsWith(prefix)) return ThemeRegistry::resolve(selectedId_.mid(prefix.size())).id;
  }
  return ThemeRegistry::resolve(themeId).id;
}

ScreenshotBubbleAppearance ScreenshotBubbleAppearance::pinBuiltIn(const QString& themeId) const {
  const QString resolved = ThemeRegistry::resolve(themeId).id;
  if (selectedId_ == kLogo) return copyWith({.selectedId = petId(resolved)});
  if (selectedId_ == kBlue) return copyWith({.selectedId = bubbleId(resolved)});
  return *this;
}

ScreenshotBubbleAppearance ScreenshotBubbleAppearance::addCustomImage(const QString& path) const {
  return copyWith({.customImagePaths = customImagePaths_ + QStringList{path}, .selectedId = customId(path)});
}

ScreenshotBubbleAppearance ScreenshotBubbleAppearance::removeCustomImage(const QString& path) const {
  QStringList paths = customImagePaths_;
  paths.removeAll(path);
  const bool wasSelected = selectedId_ == customId(path);
  return copyWith({.customImagePaths = paths, .selectedId = wasSelected ? kLogo : selectedId_});
}

}  // namespace app
