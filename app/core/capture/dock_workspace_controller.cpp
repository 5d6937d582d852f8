#include "app/core/capture/dock_workspace_controller.h"

#include <QPointer>
#include <QTimer>

#include <exception>

#include "app/core/capture/dock_catalog.h"
#include "app/core/foundation/storage/prefs.h"
#include "common/log.h"

namespace app {
namespace {

const QString kWorkspacesKey = QStringLiteral("capture.dockWorkspaces");
const QString kSaveHistoryKey = QStringLiteral("settings.saveHistory");
const QString kBalanced = QStringLiteral("balanced");
const QString kCustom = QStringLiteral("custom");

template <class T>
QCoro::Task<void> ignoreFailure(QCoro::Task<T> task) {
  try {
    co_await std::move(task);
  } catch (const std::exception& e) {
    common::debugLog("capture", QStringLiteral("dock workspaces: %1").arg(QString::fromUtf8(e.what())));
  }
}

// Stored orders are repaired the way the dock would keep them.
DockWorkspace repaired(DockWorkspace w) {
  w.order = DockCatalog::placeStickyAfterText(w.compactMode ? DockCatalog::expandForCompact(w.order)
                                                            : DockCatalog::normalize(w.order));
  return w;
}

void putByName(QList<DockWorkspace>& list, DockWorkspace workspace) {
  for (DockWorkspace& w : list) {
    if (w.name == workspace.name) {
      w = std::move(workspace);
      return;
    }
  }
  list.append(std::move(workspace));
}

template <class T>
QCoro::Task<std::optional<T>> readOrNone(QCoro::Task<std::optional<T>> read, const QString& key) {
  try {
    co_return co_await std::move(read);
  } catch (const std::exception& e) {
    common::debugLog("capture", QStringLiteral("dock workspaces: reading %1 failed: %2")
                                    .arg(key, QString::fromUtf8(e.what())));
    co_return std::nullopt;
  }
}

}  // namespace

DockWorkspaceController::DockWorkspaceController(Prefs& prefs, SaveHistorySetting saveHistorySetting,
                                                 QObject* parent)
    : QObject(parent), prefs_(prefs), saveHistorySetting_(std::move(saveHistorySetting)) {
  state_.workspaces = DockPresets::builtIns();
  state_.activeName = DockPresets::defaultName();
  state_.preset = kBalanced;
  QTimer::singleShot(0, this, [this, builtIns = state_.workspaces] { (void)load(builtIns); });
}

QCoro::Task<void> DockWorkspaceController::load(QList<DockWorkspace> builtIns) {
  const QPointer<DockWorkspaceController> alive(this);
  Prefs& prefs = prefs_;
  const std::optional<QString> stored = co_await readOrNone(prefs.getString(kWorkspacesKey), kWorkspacesKey);
  if (!alive) co_return;
  QList<DockWorkspace> list = std::move(builtIns);
  for (DockWorkspace& w : DockPresets::decodeList(stored.value_or(QString()))) putByName(list, repaired(std::move(w)));

  const std::optional<bool> saveHistory = co_await readOrNone(prefs.getBool(kSaveHistoryKey), kSaveHistoryKey);
  if (!alive) co_return;
  if (saveHistory) {
    for (DockWorkspace& w : list) {
      if (w.name == DockPresets::defaultName()) w.saveHistory = *saveHistory;
    }
  }
  DockWorkspaceState next = state_;
  next.workspaces = std::move(list);
  next.loading = false;
  publish(std::move(next));
}

void DockWorkspaceController::toggleConfiguring() {
  DockWorkspaceState next = state_;
  next.configuring = !next.configuring;
  publish(std::move(next));
}

void DockWorkspaceController::closeConfiguring() {
  if (!state_.configuring) return;
  DockWorkspaceState next = state_;
  next.configuring = false;
  publish(std::move(next));
}

QStringList DockWorkspaceController::limit(const QStringList& order) const {
  return state_.active().compactMode ? DockCatalog::expandForCompact(order) : DockCatalog::normalize(order);
}

void DockWorkspaceController::setOrder(const QStringList& order) {
  DockWorkspace w = state_.active();
  w.order = limit(order);
  replaceCustom(std::move(w));
}

void DockWorkspaceController::insertBefore(const QString& draggedId, const QString& targetId) {
  const QStringList order = state_.active().order;
  if (!order.contains(targetId) || draggedId == targetId) return;
  QString dragged = draggedId;
  // The divider card brings a new divider; one already in the dock moves.
  if (DockCatalog::isDivider(dragged) && !order.contains(dragged)) dragged = DockCatalog::nextDividerId(order);
  if (!order.contains(dragged) && !DockCatalog::itemFor(dragged)) return;
  QStringList next = order;
  next.removeOne(dragged);
  next.insert(next.indexOf(targetId), dragged);
  setOrder(next);
}

void DockWorkspaceController::addToFront(const QString& id) {
  const QStringList order = state_.active().order;
  const QString item = DockCatalog::isDivider(id) ? DockCatalog::nextDividerId(order) : id;
  QStringList next{item};
  for (const QString& existing : order) {
    if (existing != item) next.append(existing);
  }
  setOrder(next);
}

void DockWorkspaceController::removeVisible(const QString& id) {
  QStringList order = state_.active().order;
  if (order.size() <= 1) return;
  order.removeOne(id);
  setOrder(order);
}

void DockWorkspaceController::selectPreset(const QString& key) {
  const std::optional<DockPreset> preset = DockPresets::find(key);
  if (!preset) return;
  DockWorkspace w = DockPresets::workspaceFor(*preset);
  for (const DockWorkspace& existing : state_.workspaces) {
    if (existing.name == preset->name) {
      w = existing;
      break;
    }
  }
  w.order = preset->order;
  w.compactMode = false;
  DockWorkspaceState next = withWorkspace(std::move(w));
  next.preset = preset->key;
  publish(std::move(next));
}

void DockWorkspaceController::setPreference(const QString& key, bool value) {
  DockWorkspace w = state_.active();
  if (key == QLatin1String("compact")) {
    w.compactMode = value;
    w.order = value ? DockCatalog::expandForCompact(w.order) : DockCatalog::normalize(w.order);
  } else if (key == QLatin1String("labels")) {
    w.showLabels = value;
  } else if (key == QLatin1String("keys")) {
    w.showKeys = value;
  } else if (key == QLatin1String("history")) {
    w.saveHistory = value;
    if (saveHistorySetting_) {
      saveHistorySetting_(value);
    } else {
      (void)ignoreFailure(prefs_.setBool(kSaveHistoryKey, value));
    }
  }
  replaceCustom(std::move(w));
}

QCoro::Task<bool> DockWorkspaceController::saveAs(QString name) {
  name = name.trimmed();
  if (name.isEmpty()) co_return false;
  DockWorkspace w = state_.active();
  w.name = name;
  replaceCustom(std::move(w));
  co_return co_await persist();
}

QCoro::Task<bool> DockWorkspaceController::deleteActive() {
  if (state_.activeName == DockPresets::defaultName()) co_return false;
  DockWorkspaceState next = state_;
  next.workspaces.removeIf([&](const DockWorkspace& w) { return w.name == state_.activeName; });
  next.activeName = DockPresets::defaultName();
  next.preset = kBalanced;
  publish(std::move(next));
  co_return co_await persist();
}

QCoro::Task<bool> DockWorkspaceController::persist() {
  const QString text = DockPresets::encodeList(state_.workspaces);
  try {
    co_return co_await prefs_.setString(kWorkspacesKey, text);
  } catch (const std::exception& e) {
    common::debugLog("capture", QStringLiteral("dock workspaces were not stored: %1").arg(QString::fromUtf8(e.what())));
    co_return false;
  }
}

DockWorkspaceState DockWorkspaceController::withWorkspace(DockWorkspace workspace) const {
  DockWorkspaceState next = state_;
  next.activeName = workspace.name;
  putByName(next.workspaces, std::move(workspace));
  return next;
}

void DockWorkspaceController::replaceCustom(DockWorkspace workspace) {
  DockWorkspaceState next = withWorkspace(std::move(workspace));
  next.preset = kCustom;
  publish(std::move(next));
}

void DockWorkspaceController::publish(DockWorkspaceState next) {
  state_ = std::move(next);
  emit stateChanged(state_);
}

}  // namespace app
