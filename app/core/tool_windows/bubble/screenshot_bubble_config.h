#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "app/core/tool_windows/bubble/screenshot_bubble_appearance.h"

namespace app {

enum class ScreenshotBubbleAction {
  capture, selectImage, translation, aiChat, annotationEditor, captureOcr, captureAiChat, captureTranslation,
  captureAnnotationEditor, history
};

struct ScreenshotBubbleActionDetails {
  static const QList<ScreenshotBubbleAction>& all();  // declaration order
  static QString name(ScreenshotBubbleAction action);
  static QString label(ScreenshotBubbleAction action);
  static bool isCapturing(ScreenshotBubbleAction action);
  static std::optional<ScreenshotBubbleAction> fromName(const std::optional<QString>& name);  // exact
};

struct ScreenshotBubbleShortcut {
  ScreenshotBubbleAction action = ScreenshotBubbleAction::capture;
  bool enabled = false;

  ScreenshotBubbleShortcut copyWith(std::optional<ScreenshotBubbleAction> a, std::optional<bool> e = {}) const {
    return {a.value_or(action), e.value_or(enabled)};
  }
  bool operator==(const ScreenshotBubbleShortcut&) const = default;
};

// The bubble's settings: always four shortcuts with four different actions and the id of an
// existing theme.
class ScreenshotBubbleConfig {
 public:
  static constexpr int kSlots = 4;

  ScreenshotBubbleConfig();  // the default configuration

  ScreenshotBubbleAction primaryAction() const { return primaryAction_; }
  const QList<ScreenshotBubbleShortcut>& shortcuts() const { return shortcuts_; }
  const ScreenshotBubbleAppearance& appearance() const { return appearance_; }
  const QString& themeId() const { return themeId_; }
  QList<ScreenshotBubbleShortcut> enabledShortcuts() const;

  struct Changes {
    std::optional<ScreenshotBubbleAction> primaryAction;
    std::optional<QList<ScreenshotBubbleShortcut>> shortcuts;
    std::optional<ScreenshotBubbleAppearance> appearance;
    std::optional<QString> themeId;
  };
  ScreenshotBubbleConfig copyWith(const Changes& changes) const;

  // The stored text (screenshot_bubble_messages.h has its map form).
  QString encode() const;
  // Never throws: anything that does not decode is nullopt.
  static std::optional<ScreenshotBubbleConfig> decode(const std::optional<QString>& text);

  bool operator==(const ScreenshotBubbleConfig&) const = default;

 private:
  static QList<ScreenshotBubbleShortcut> normalizeShortcuts(const QList<ScreenshotBubbleShortcut>& shortcuts);

  ScreenshotBubbleAction primaryAction_ = ScreenshotBubbleAction::capture;
  QList<ScreenshotBubbleShortcut> shortcuts_;
  ScreenshotBubbleAppearance appearance_;
  QString themeId_;
};

}  // namespace app
