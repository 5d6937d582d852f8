#include "app/core/capture/dock_workspace.h"

#include "common/json_fields.h"

namespace app {
namespace {

QStringList ids(std::initializer_list<const char*> list) {
  QStringList out;
  for (const char* id : list) out.append(QString::fromUtf8(id));
  return out;
}

// The element form the stored list keeps; key order is part of the stored text.
common::Json workspaceJson(const DockWorkspace& w) {
  common::Json items = common::Json::array();
  for (const QString& id : w.order) items.push_back(id.toStdString());
  common::Json object = common::Json::object();
  object["name"] = w.name.toStdString();
  object["order"] = std::move(items);
  object["showLabels"] = w.showLabels;
  object["showKeys"] = w.showKeys;
  object["compactMode"] = w.compactMode;
  object["saveHistory"] = w.saveHistory;
  return object;
}

std::optional<DockWorkspace> workspaceOf(const common::Json& value) {
  if (!value.is_object()) return std::nullopt;
  DockWorkspace w;
  if (const auto name = value.find("name"); name != value.end() && !name->is_null()) {
    if (!name->is_string()) return std::nullopt;
    w.name = QString::fromStdString(name->get<std::string>()).trimmed();
  }
  if (const auto order = value.find("order"); order != value.end() && order->is_array()) {
    for (const common::Json& id : *order) {
      if (id.is_string()) w.order.append(QString::fromStdString(id.get<std::string>()));
    }
  }
  w.showLabels = common::boolOf(value, "showLabels").value_or(true);
  w.showKeys = common::boolOf(value, "showKeys").value_or(true);
  w.saveHistory = common::boolOf(value, "saveHistory").value_or(true);
  const auto compact = value.find("compactMode");
  w.compactMode = compact != value.end() && compact->is_boolean() && compact->get<bool>();
  return w;
}

}  // namespace

std::optional<DockWorkspace> DockWorkspace::decode(const QString& text) {
  const std::optional<common::Json> json = common::parseJson(text.toStdString());
  return json ? workspaceOf(*json) : std::nullopt;
}

DockWorkspace DockWorkspaceState::active() const {
  for (const DockWorkspace& w : workspaces) {
    if (w.name == activeName) return w;
  }
  return DockPresets::workspaceFor(DockPresets::all().front());
}

const QString& DockPresets::defaultName() {
  static const QString name = QStringLiteral("默认工作区");
  return name;
}

const QList<DockPreset>& DockPresets::all() {
  static const QList<DockPreset> presets = {
      {QStringLiteral("balanced"), defaultName(),
       ids({"ocr", "rect", "ellipse", "arrow", "polyline", "pen", "text", "sticky", "mask", "blur", "color", "translate"})},
      {QStringLiteral("annotate"), QStringLiteral("标注工作区"),
       ids({"rect", "arrow", "polyline", "pen", "text", "sticky", "mask", "blur", "color", "edit", "ocr", "translate"})},
      {QStringLiteral("process"), QStringLiteral("处理工作区"),
       ids({"ocr", "translate", "ai", "edit", "color", "rect", "arrow", "text", "sticky"})},
  };
  return presets;
}

std::optional<DockPreset> DockPresets::find(const QString& key) {
  for (const DockPreset& p : all()) {
    if (p.key == key) return p;
  }
  return std::nullopt;
}

DockWorkspace DockPresets::workspaceFor(const DockPreset& preset) {
  DockWorkspace w;
  w.name = preset.name;
  w.order = preset.order;
  return w;
}

QList<DockWorkspace> DockPresets::builtIns() {
  QList<DockWorkspace> out;
  for (const DockPreset& p : all()) out.append(workspaceFor(p));
  return out;
}

QList<DockWorkspace> DockPresets::decodeList(const QString& text) {
  QList<DockWorkspace> out;
  if (text.isEmpty()) return out;
  const std::optional<common::Json> json = common::parseJson(text.toStdString());
  if (!json || !json->is_array()) return out;
  for (const common::Json& element : *json) {
    std::optional<DockWorkspace> w = workspaceOf(element);
    if (w && !w->name.isEmpty()) out.append(std::move(*w));
  }
  return out;
}

QString DockPresets::encodeList(const QList<DockWorkspace>& workspaces) {
  common::Json array = common::Json::array();
  for (const DockWorkspace& w : workspaces) array.push_back(workspaceJson(w));
  return QString::fromStdString(common::writeJson(array));
}

}  // namespace app
