#include "app/core/capture/dock_catalog.h"

#include <QHash>
#include <QSet>

namespace app {
namespace {

using Icon = DockItemIcon;
using Kind = DockItemKind;
using Motion = AppIconMotion;

const QString kDivider = QStringLiteral("divider");
const QString kDividerPrefix = QStringLiteral("divider-");

DockItemDefinition item(const char* id, const char* label, Kind kind, const char* shortcut, Motion motion, double scale,
                        double offsetY, Icon icon) {
  DockItemDefinition d;
  d.id = QString::fromUtf8(id);
  d.label = QString::fromUtf8(label);
  d.icon = icon;
  d.kind = kind;
  if (shortcut) d.shortcut = QString::fromUtf8(shortcut);
  d.motion = motion;
  d.iconProfile = {scale, offsetY};
  return d;
}

const QList<DockItemDefinition>& toolItems() {
  static const QList<DockItemDefinition> items = {
      item("rect", "矩形", Kind::annotation, nullptr, Motion::pulse, 1.12, 0, Icon::roundedSquare),
      item("ellipse", "圆形", Kind::annotation, nullptr, Motion::pulse, 0.96, 0, Icon::circle),
      item("arrow", "箭头", Kind::annotation, nullptr, Motion::tiltRight, 1.14, 0, Icon::arrowUpRight),
      item("polyline", "折线", Kind::annotation, nullptr, Motion::tiltRight, 0.93, 0, Icon::polyline),
      item("pen", "画笔", Kind::annotation, nullptr, Motion::tiltRight, 1.0, 0, Icon::pencil),
      item("text", "文字", Kind::annotation, nullptr, Motion::pulse, 1.14, 0, Icon::titleLetter),
      item("sticky", "便签", Kind::annotation, nullptr, Motion::pulse, 1.05, 0, Icon::stickyNote),
      item("edit", "标注编辑", Kind::quick, "Enter", Motion::tiltRight, 1.14, -1.5, Icon::notePencil),
      item("mask", "马赛克", Kind::annotation, nullptr, Motion::pulse, 0.86, 0, Icon::grid),
      item("blur", "模糊", Kind::annotation, nullptr, Motion::pulse, 1.14, 0, Icon::blurDots),
      item("color", "吸色", Kind::annotation, nullptr, Motion::pop, 1.0, 0, Icon::eyedropper),
      item("ocr", "OCR", Kind::quick, nullptr, Motion::pop, 0.84, 0, Icon::documentScanner),
      item("translate", "翻译", Kind::quick, "Ctrl+T", Motion::tiltLeft, 0.84, 0, Icon::translate),
      item("ai", "AI 问答", Kind::quick, "Ctrl+Y", Motion::pulse, 0.88, 0, Icon::aiChat),
  };
  return items;
}

const QList<DockItemDefinition>& fixedItems() {
  static const QList<DockItemDefinition> items = {
      item("undo", "撤销", Kind::action, nullptr, Motion::tiltLeft, 1.12, 0, Icon::undo),
      item("redo", "重做", Kind::action, nullptr, Motion::tiltRight, 1.12, 0, Icon::redo),
      item("pin-desktop", "贴图", Kind::action, nullptr, Motion::pop, 1.05, 0, Icon::pushPin),
      item("next-step", "下一步", Kind::action, nullptr, Motion::pop, 1.0, 0, Icon::arrowForward),
      item("copy", "复制", Kind::output, "Ctrl+C", Motion::pop, 0.85, 0, Icon::copy),
      item("save", "保存", Kind::output, "Ctrl+S", Motion::pop, 0.9, 0, Icon::floppyDisk),
      item("close", "关闭", Kind::action, "Esc", Motion::close, 1.14, 0, Icon::cross),
  };
  return items;
}

QStringList idsOf(const QList<DockItemDefinition>& items) {
  QStringList ids;
  for (const DockItemDefinition& d : items) ids.append(d.id);
  return ids;
}

const QHash<QString, DockItemDefinition>& definitions() {
  static const QHash<QString, DockItemDefinition> byId = [] {
    QHash<QString, DockItemDefinition> map;
    for (const DockItemDefinition& d : toolItems()) map.insert(d.id, d);
    for (const DockItemDefinition& d : fixedItems()) map.insert(d.id, d);
    return map;
  }();
  return byId;
}

}  // namespace

DockItemDefinition DockItemDefinition::withShortcut(std::optional<QString> key) const {
  DockItemDefinition copy = *this;
  copy.shortcut = std::move(key);
  return copy;
}

const QStringList& DockCatalog::baseToolIds() {
  static const QStringList ids = idsOf(toolItems());
  return ids;
}

const QStringList& DockCatalog::fixedIds() {
  static const QStringList ids = idsOf(fixedItems());
  return ids;
}

bool DockCatalog::isDivider(const QString& id) { return id == kDivider || id.startsWith(kDividerPrefix); }

std::optional<DockItemDefinition> DockCatalog::itemFor(const QString& id) {
  if (isDivider(id)) {
    DockItemDefinition divider = item("", "分割线", Kind::separator, nullptr, Motion::none, 1.0, 0,
                                      Icon::verticalEllipsis);
    divider.id = id;
    return divider;
  }
  const auto found = definitions().constFind(id);
  if (found == definitions().constEnd()) return std::nullopt;
  return *found;
}

QString DockCatalog::nextDividerId(const QStringList& ids) {
  for (int n = 1;; ++n) {
    const QString candidate = kDividerPrefix + QString::number(n);
    if (!ids.contains(candidate)) return candidate;
  }
}

QStringList DockCatalog::normalize(const QStringList& ids, int limit) {
  QStringList out;
  QSet<QString> seen;
  for (const QString& id : ids) {
    if (out.size() >= limit) break;
    if (fixedIds().contains(id) || !itemFor(id) || seen.contains(id)) continue;
    seen.insert(id);
    out.append(id);
  }
  if (out.isEmpty()) out.append(QStringLiteral("rect"));
  return out;
}

QStringList DockCatalog::expandForCompact(const QStringList& ids) {
  QStringList out = normalize(ids, 999);
  for (const QString& id : baseToolIds()) {
    if (!out.contains(id)) out.append(id);
  }
  return out;
}

QStringList DockCatalog::placeStickyAfterText(const QStringList& ids) {
  if (!ids.contains(QStringLiteral("text")) || !ids.contains(QStringLiteral("sticky"))) return ids;
  QStringList out = ids;
  out.removeOne(QStringLiteral("sticky"));
  out.insert(out.indexOf(QStringLiteral("text")) + 1, QStringLiteral("sticky"));
  return out;
}

QStringList DockCatalog::hiddenIds(const QStringList& order) {
  QStringList out;
  for (const QString& id : baseToolIds()) {
    if (!order.contains(id)) out.append(id);
  }
  out.append(kDivider);
  return out;
}

}  // namespace app
