#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "app/core/foundation/values/app_icon_motion.h"

namespace app {

// What a dock item does, broadly: marks on the overlay, a tool window, an action on the capture,
// an output of it, or a divider between items.
enum class DockItemKind { annotation, quick, action, output, separator };

// The glyph an item shows; the dock paints it.
enum class DockItemIcon {
  roundedSquare, circle, arrowUpRight, polyline, pencil, titleLetter, stickyNote, notePencil, grid, blurDots,
  eyedropper, documentScanner, translate, aiChat, undo, redo, pushPin, arrowForward, copy, floppyDisk, cross,
  verticalEllipsis
};

// Adjusts only how the glyph sits in its box.
struct DockIconProfile {
  double scale = 1.0;
  double offsetY = 0.0;
};

struct DockItemDefinition {
  QString id;
  QString label;
  DockItemIcon icon = DockItemIcon::verticalEllipsis;
  DockItemKind kind = DockItemKind::separator;
  std::optional<QString> shortcut;
  AppIconMotion motion = AppIconMotion::none;
  DockIconProfile iconProfile;

  // The same item showing the user's key binding (none clears the hint).
  DockItemDefinition withShortcut(std::optional<QString> key) const;
};

// The constant catalogue of dock items and the rules that keep an item order valid.
class DockCatalog {
 public:
  static constexpr int kVisibleLimit = 11;

  static const QStringList& baseToolIds();  // the 14 tool items in catalogue order
  static const QStringList& fixedIds();     // the items that always close the dock
  static std::optional<DockItemDefinition> itemFor(const QString& id);
  static bool isDivider(const QString& id);
  static QString nextDividerId(const QStringList& ids);

  // Known, non-fixed, distinct ids in order, at most `limit`; never empty ("rect" stands in).
  static QStringList normalize(const QStringList& ids, int limit = kVisibleLimit);
  // The user's arrangement first, then every missing tool item in catalogue order.
  static QStringList expandForCompact(const QStringList& ids);
  static QStringList placeStickyAfterText(const QStringList& ids);
  // The popover's cards: tool items missing from `order`, then the divider card.
  static QStringList hiddenIds(const QStringList& order);
};

}  // namespace app
