#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

struct ScreenshotBubbleChoice {
  QString id;
  QString label;
};

// How the screenshot bubble looks. Paths and the selected id are always normalised against
// each other: at most four distinct trimmed paths, and a selected id that names a built-in
// choice, "logo", "blue" or one of the paths.
class ScreenshotBubbleAppearance {
 public:
  static constexpr int kMaxCustomImages = 4;

  ScreenshotBubbleAppearance() = default;  // "logo", border shown, no images

  const QString& selectedId() const { return selectedId_; }
  bool showBorder() const { return showBorder_; }
  const QStringList& customImagePaths() const { return customImagePaths_; }

  struct Changes {
    std::optional<QStringList> customImagePaths;
    std::optional<QString> selectedId;
    std::optional<bool> showBorder;
  };
  ScreenshotBubbleAppearance copyWith(const Changes& changes) const;

  static QList<ScreenshotBubbleChoice> builtInChoices();
  static QString bubbleId(const QString& themeId) { return "bubble:" + themeId; }
  static QString petId(const QString& themeId) { return "pet:" + themeId; }
  static QString customId(const QString& path) { return "custom:" + path; }

  bool isPetSelected() const;
  bool isBubbleSelected() const;
  bool isCustomSelected() const;
  std::optional<QString> selectedCustomPath() const;
  QString iconThemeId(const QString& themeId) const;
  ScreenshotBubbleAppearance pinBuiltIn(const QString& themeId) const;
  ScreenshotBubbleAppearance addCustomImage(const QString& path) const;
  ScreenshotBubbleAppearance removeCustomImage(const QString& path) const;

  bool operator==(const ScreenshotBubbleAppearance&) const = default;

 private:
  static QStringList normalizePaths(const QStringList& paths);
  static QString normalizeSelectedId(const QString& id, const QStringList& paths);

  QString selectedId_ = QStringLiteral("logo");
  bool showBorder_ = true;
  QStringList customImagePaths_;
};

}  // namespace app
