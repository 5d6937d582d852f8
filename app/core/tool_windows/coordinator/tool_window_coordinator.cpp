#include "app/core/tool_windows/coordinator/tool_window_coordinator.h"

#include <QPointer>

#include <qcoro/qcorotimer.h>

#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/core/tool_windows/coordinator/tool_window_appearance_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_hand_off.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator_calls.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator_messages.h"
#include "app/core/tool_windows/dock_timing/dock_timing_messages.h"
#include "app/core/tool_windows/groups/tool_window_descriptor.h"
#include "app/core/tool_windows/dock_timing/tool_window_dock_timings.h"
#include "app/core/tool_windows/groups/tool_window_geometry.h"
#include "app/core/tool_windows/groups/tool_window_group_launch_args.h"
#include "app/core/tool_windows/groups/tool_window_group_merge.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/tool_windows/groups/tool_window_group_messages.h"
#include "app/core/tool_windows/tool_windows_messages.h"
#include "common/log.h"
#include "common/timeout.h"
#include "platform/plugins/multi_window/multi_window.h"

namespace app {

using common::Json;

namespace {

QString describe(const std::exception& e) { return QString::fromUtf8(e.what()); }

template <class Map, class Key>
auto* findIn(Map& map, const Key& key) {
  for (auto& entry : map) {
    if (entry.first == key) return &entry.second;
  }
  return static_cast<decltype(&map.front().second)>(nullptr);
}

// The keeper of a restore: more tabs, then the higher revision, then the earlier one.
const ToolWindowGroup& chooseKeeper(const std::vector<ToolWindowGroup>& groups) {
  const ToolWindowGroup* keeper = &groups.front();
  for (const ToolWindowGroup& group : groups) {
    if (group.tabs().size() > keeper->tabs().size() ||
        (group.tabs().size() == keeper->tabs().size() && group.revision() > keeper->revision()))
      keeper = &group;
  }
  return *keeper;
}

// The state kept for `kind`, taken out; none when none is kept.
std::optional<Json> takeRetained(std::map<DesktopWindowKind, Json>& states, DesktopWindowKind kind) {
  const auto it = states.find(kind);
  if (it == states.end()) return std::nullopt;
  Json state = std::move(it->second);
  states.erase(it);
  return state;
}

// What a new group window starts with besides its group: the appearance, the theme and the
// tools' kept states by tab id.
Json launchPayload(const ToolWindowAppearance& appearance, const QString& themeId, const Json& themePayload,
                   const Json& snapshots) {
  Json payload = {{"appearance", toJson(appearance)}, {"themeId", themeId.toStdString()}};
  for (const auto& [key, value] : themePayload.items()) payload[key] = value;
  if (!snapshots.empty()) payload["snapshots"] = snapshots;
  return payload;
}

using Calls = ToolWindowCoordinatorMessages;

}  // namespace

ToolWindowCoordinator::ToolWindowCoordinator(ToolWindowCoordinatorDependencies dependencies, QObject* parent)
    : QObject(parent),
      d_(std::move(dependencies)),
      codec_(*d_.clock),
      groupStore_(*d_.prefs),
      geometryStore_(*d_.prefs),
      messages_(std::make_unique<MessageRegistry>(
          [this](MessageContext call) { return Calls::dispatchToDelegate(*this, std::move(call)); })),
      bubbleMessages_(std::make_unique<MessageRegistry>(
          [this](MessageContext call) { return Calls::dispatchEnvelope(*this, std::move(call)); })),
      capture_(std::make_unique<ToolWindowCaptureHandOff>()),
      dockTimings_(std::make_unique<ToolWindowDockTimings>(*d_.clock)),
      dockTimingMessages_(std::make_unique<DockTimingMessages>(*dockTimings_)) {
  addOwnMessages();
  addBubbleMessages();
  addToolWindowCaptureMessages(*messages_, *capture_);
  dockTimingMessages_->addMessages(*messages_);
}

// The handler stays with the facility, which may outlive the coordinator: it answers calls that
// arrive afterwards with an error.
ToolWindowCoordinator::~ToolWindowCoordinator() = default;

QCoro::Task<void> ToolWindowCoordinator::initialize() {
  if (initialized_) co_return;
  mainWindow_ = d_.windows->windowId();
  QPointer<ToolWindowCoordinator> self(this);
  d_.windows->setMethodHandler([self](platform::MethodCall call, platform::MethodReply reply) {
    if (!self) return reply.error(QStringLiteral("WINDOW_NO_REPLY"), QStringLiteral("the coordinator is gone"));
    answerCall(Calls::dispatch(*self, std::move(call.method), std::move(call.arguments)), std::move(reply));
  });
  co_await restoreGroups();
  if (!self) co_return;
  initialized_ = true;
  syncScreenshotBubble();
}

QCoro::Task<void> ToolWindowCoordinator::restoreGroups() {
  const ToolWindowGroupStoreState state = co_await groupStore_.restoreState();
  primary_ = {state.primaryGroupId, state.primaryWindowBounds, state.primaryDisplayId, state.primaryPinned,
              state.primaryGroupRevision};
  pinnedToolKinds_.clear();
  for (const QString& name : state.pinnedToolKinds) {
    const auto kind = desktopWindowKindFromName(name);
    if (kind && std::find(pinnedToolKinds_.begin(), pinnedToolKinds_.end(), *kind) == pinnedToolKinds_.end())
      pinnedToolKinds_.push_back(*kind);
  }
  if (state.groups.empty()) co_return;

  const ToolWindowGroup* keeper = nullptr;
  for (const ToolWindowGroup& group : state.groups) {
    if (state.primaryGroupId == group.id()) keeper = &group;
  }
  if (!keeper) keeper = &chooseKeeper(state.groups);
  std::vector<ToolWindowGroup> others;
  for (const ToolWindowGroup& group : state.groups) {
    if (group.id() != keeper->id()) others.push_back(group);
  }
  std::vector<ToolTabRef> moved;
  bool pinned = false;
  for (const ToolWindowGroup& other : others) {
    pinned = pinned || other.pinned();
    const std::vector<ToolTabRef> contributed = tabsToMerge(keeper->tabs(), moved, other.tabs());
    moved.insert(moved.end(), contributed.begin(), contributed.end());
  }
  const ToolWindowGroup merged = buildMergedPrimaryGroup(*keeper, moved, pinned, std::nullopt);
  storeGroup(merged);
  for (const ToolTabRef& tab : merged.tabs()) groupIdByKind_[tab.kind] = merged.id();
  primary_.groupId = merged.id();
  rememberPrimary(merged);
  co_await saveGroups();
}

QCoro::Task<void> ToolWindowCoordinator::disposeAll() {
  if (d_.bubble) d_.bubble->dispose();
  preserveScreenshotBubble_ = false;
  std::vector<QString> windows;
  auto note = [&](const QString& window) {
    if (std::find(windows.begin(), windows.end(), window) == windows.end()) windows.push_back(window);
  };
  for (const auto& [kind, window] : windowsByKind_) note(window);
  for (const auto& [groupId, window] : groupWindows_) note(window);
  for (const QString& window : windows) {
    // A window that is already gone is as hidden as it gets; anything else stops the exit.
    if (const auto hidden = d_.windows->hide(window); !hidden && hidden.error().code != QStringLiteral("WINDOW_NOT_FOUND"))
      throw ChannelError(hidden.error().code, hidden.error().message, hidden.error().details);
  }
  windowsByKind_.clear();
  groups_.clear();
  groupWindows_.clear();
  pendingGroupWindows_.clear();
  groupReady_.clear();
  ensureTail_.reset();
  groupIdByKind_.clear();
  retainedModuleStates_.clear();
  pinnedStandaloneKinds_.clear();
  standalonePinned_.clear();
  pinnedToolKinds_.clear();
  destroyRetries_.clear();
  primary_ = {};
  capture_->gate().reset();
  initialized_ = false;
  co_return;
}

void ToolWindowCoordinator::registerPaletteDelegate(ToolWindowDelegate* delegate) {
  delegates_[DesktopWindowKind::colorPalette] = delegate;
}

// --- registries ---

const ToolWindowGroup* ToolWindowCoordinator::group(const QString& groupId) const {
  for (const auto& [id, group] : groups_) {
    if (id == groupId) return &group;
  }
  return nullptr;
}

std::vector<QString> ToolWindowCoordinator::groupIds() const {
  std::vector<QString> ids;
  for (const auto& entry : groups_) ids.push_back(entry.first);
  return ids;
}

std::optional<QString> ToolWindowCoordinator::groupWindow(const QString& groupId) const {
  for (const auto& [id, window] : groupWindows_) {
    if (id == groupId) return window;
  }
  return std::nullopt;
}

std::vector<DesktopWindowKind> ToolWindowCoordinator::pinnedToolKinds() const { return pinnedToolKinds_; }

void ToolWindowCoordinator::storeGroup(const ToolWindowGroup& group) {
  if (ToolWindowGroup* stored = findIn(groups_, group.id())) {
    *stored = group;
  } else {
    groups_.emplace_back(group.id(), group);
  }
}

void ToolWindowCoordinator::mapKindToWindowOfGroup(DesktopWindowKind kind, const QString& groupId) {
  if (const auto window = groupWindow(groupId)) windowsByKind_[kind] = *window;
}

void ToolWindowCoordinator::rememberPrimary(const ToolWindowGroup& group) {
  if (!primary_.groupId) primary_.groupId = group.id();
  if (primary_.groupId != group.id()) return;
  primary_.windowBounds = group.bounds();
  primary_.displayId = group.displayId();
  primary_.pinned = group.pinned();
  primary_.revision = group.revision();
}

QCoro::Task<void> ToolWindowCoordinator::saveGroups() {
  ToolWindowGroupStoreState state;
  for (const auto& entry : groups_) state.groups.push_back(entry.second);
  for (DesktopWindowKind kind : pinnedToolKinds_) state.pinnedToolKinds.push_back(desktopWindowKindName(kind));
  state.primaryGroupId = primary_.groupId;
  state.primaryWindowBounds = primary_.windowBounds;
  state.primaryDisplayId = primary_.displayId;
  state.primaryPinned = primary_.pinned;
  state.primaryGroupRevision = primary_.revision;
  co_await groupStore_.save(state);
}

void ToolWindowCoordinator::saveGroupsDetached() {
  [](QCoro::Task<void> save) -> QCoro::Task<void> {
    try {
      co_await std::move(save);
    } catch (const std::exception& e) {
      common::debugLog("tool-window", QStringLiteral("saving the groups failed: ") + describe(e));
    }
  }(saveGroups());
}

// --- choosing and creating a group ---

QCoro::Task<void> ToolWindowCoordinator::serialised(std::function<QCoro::Task<void>()> mutation) {
  std::shared_ptr<Pending> previous = ensureTail_;
  auto mine = std::make_shared<Pending>();
  ensureTail_ = mine;
  if (previous) co_await previous->done.wait();
  std::exception_ptr failure;
  try {
    co_await mutation();
  } catch (...) {
    failure = std::current_exception();
  }
  mine->succeed();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<ToolWindowGroup> ToolWindowCoordinator::ensureGroupFor(DesktopWindowKind kind) {
  std::optional<ToolWindowGroup> group;
  std::function<QCoro::Task<void>()> choose = [this, kind, &group]() -> QCoro::Task<void> {
    group = co_await ensureGroupForUnlocked(kind);
  };
  co_await serialised(std::move(choose));
  co_return std::move(*group);
}

QCoro::Task<ToolWindowGroup> ToolWindowCoordinator::ensureGroupForUnlocked(DesktopWindowKind kind) {
  const auto existingId = groupIdByKind_.find(kind);
  if (existingId != groupIdByKind_.end()) {
    if (const ToolWindowGroup* existing = group(existingId->second)) {
      const ToolWindowGroup awake = existing->copyWith({.residentMode = false});
      storeGroup(awake);
      co_return awake;
    }
  }
  const bool tabPinned = std::find(pinnedToolKinds_.begin(), pinnedToolKinds_.end(), kind) != pinnedToolKinds_.end();
  const ToolTabRef tab = ToolTabRef::primary(kind, tabPinned);
  std::optional<ToolWindowGroup> result;
  std::optional<QString> windowOfGroup;

  if (const ToolWindowGroup* primary = primary_.groupId ? group(*primary_.groupId) : nullptr) {
    result = primary->appendTab(tab).copyWith({.residentMode = false});
  } else {
    const std::optional<ToolWindowGeometry> geometry = co_await geometryStore_.restore(kind);
    const platform::Display display = d_.primaryDisplay ? d_.primaryDisplay() : platform::Display{};
    const QRect work = display.workArea.isValid() ? display.workArea : QRect(QPoint(0, 0), display.bounds.size());
    const QPointF workOrigin = display.workArea.isValid() ? QPointF(display.workArea.topLeft()) : QPointF(0, 0);
    const QSizeF wanted = primary_.windowBounds ? primary_.windowBounds->size()
                          : geometry            ? geometry->size
                                                : ToolWindowDescriptor::of(kind).defaultSize;
    const QSizeF size = fitToolWindowSizeToWorkArea(wanted, {kToolGroupMinimumWidth, kToolGroupMinimumHeight}, work.size());
    const QPointF position = primary_.windowBounds ? primary_.windowBounds->topLeft()
                             : geometry            ? geometry->position
                                                   : defaultToolWindowPosition(size, workOrigin, work.size());
    const QString id = primary_.groupId.value_or(QStringLiteral("group-%1-%2").arg(d_.clock->wallMicros()).arg(desktopWindowKindName(kind)));
    const auto standalone = standalonePinned_.find(kind);
    const bool pinned = primary_.pinned ? *primary_.pinned
                        : standalone != standalonePinned_.end() ? standalone->second
                        : geometry                               ? geometry->pinned
                                                                 : true;
    const QString displayId = !primary_.displayId.isEmpty() ? primary_.displayId : geometry ? geometry->displayId : display.id;
    result = ToolWindowGroup::single(id, tab, QRectF(position, size), displayId, pinned);
    primary_.groupId = id;
  }
  storeGroup(*result);
  groupIdByKind_[kind] = result->id();
  rememberPrimary(*result);
  windowOfGroup = groupWindow(result->id());
  if (windowOfGroup) {
    // A live window (the primary one, also after its last tab closed) takes the new tab at once.
    windowsByKind_[kind] = *windowOfGroup;
    ToolWindowGroupApplyState apply{*result, std::nullopt};
    if (auto retained = takeRetained(retainedModuleStates_, kind))
      apply.snapshots = Json{{tab.id.toStdString(), std::move(*retained)}};
    QCoro::Task<ToolWindowGroupApplied> applying = Calls::lineTo(*this, *windowOfGroup, result->activeTab().kind)
                                                       .send(kToolWindowGroupApplyStateMessage, std::move(apply), codec_.timeId());
    co_await std::move(applying);
  }
  co_await saveGroups();
  co_return *result;
}

QCoro::Task<QString> ToolWindowCoordinator::ensureGroupWindow(QString groupId) {
  if (const auto window = groupWindow(groupId)) co_return *window;
  if (const auto pending = pendingGroupWindows_.find(groupId); pending != pendingGroupWindows_.end()) {
    co_return co_await Pending::wait(pending->second);
  }
  auto creation = std::make_shared<Pending>();
  pendingGroupWindows_[groupId] = creation;
  QPointer<ToolWindowCoordinator> self(this);
  try {
    creation->succeed(co_await createGroupWindow(groupId));
  } catch (...) {
    creation->fail(std::current_exception());
  }
  if (self) {
    const auto it = pendingGroupWindows_.find(groupId);
    if (it != pendingGroupWindows_.end() && it->second == creation) pendingGroupWindows_.erase(it);
  }
  co_return co_await Pending::wait(creation);
}

QCoro::Task<QString> ToolWindowCoordinator::ensureRenderableGroupWindow(QString groupId) {
  try {
    co_return co_await ensureGroupWindow(groupId);
  } catch (const ToolWindowInitializationException&) {
    // A window that started but failed a stage gets one more try; a time-out does not.
  }
  co_return co_await ensureGroupWindow(groupId);
}

QCoro::Task<QString> ToolWindowCoordinator::createGroupWindow(QString groupId) {
  const ToolWindowGroup* known = group(groupId);
  if (!known) throw StateError(QStringLiteral("Unknown tool window group: ") + groupId);
  const ToolWindowGroup launched = *known;
  if (mainWindow_.isEmpty()) mainWindow_ = d_.windows->windowId();
  auto ready = std::make_shared<Pending>();
  groupReady_[groupId] = ready;

  // Retained states go into the launch payload; they come back when the start fails.
  std::map<DesktopWindowKind, Json> taken;
  Json snapshots = Json::object();
  for (const ToolTabRef& tab : launched.tabs()) {
    if (auto state = takeRetained(retainedModuleStates_, tab.kind)) {
      snapshots[tab.id.toStdString()] = *state;
      taken.emplace(tab.kind, std::move(*state));
    }
  }

  QPointer<ToolWindowCoordinator> self(this);
  std::optional<QString> window;
  std::exception_ptr failure;
  try {
    const ToolWindowGroupLaunchArgs args{mainWindow_, launched, launchPayload(appearance_, themeId_, themePayload_, snapshots)};
    const auto created = d_.windows->createWindow(args.encode(), true);
    if (!created) throw StateError(QStringLiteral("Tool window group could not start: ") + created.error().message);
    const QString id = *created;
    window = id;
    groupWindows_.emplace_back(groupId, id);
    for (const ToolTabRef& tab : launched.tabs()) windowsByKind_[tab.kind] = id;
    co_await common::withTimeout(Pending::wait(ready), d_.timings.readyTimeout, *d_.clock);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) std::rethrow_exception(failure ? failure : std::make_exception_ptr(StateError(QStringLiteral("coordinator gone"))));
  if (const auto it = groupReady_.find(groupId); it != groupReady_.end() && it->second == ready) groupReady_.erase(it);
  if (!failure) co_return *window;
  discardFailedGroupWindow(groupId, window);
  for (auto& [kind, state] : taken) retainedModuleStates_.try_emplace(kind, std::move(state));
  std::rethrow_exception(failure);
}

void ToolWindowCoordinator::discardFailedGroupWindow(const QString& groupId, const std::optional<QString>& window) {
  if (!window) return;
  std::erase_if(groupWindows_, [&](const auto& entry) { return entry.first == groupId && entry.second == *window; });
  std::erase_if(windowsByKind_, [&](const auto& entry) { return entry.second == *window; });
  // Hidden and then ended: an engine that failed its start is never used again.
  (void)d_.windows->hide(*window);
  (void)d_.windows->destroy(*window);
}

void ToolWindowCoordinator::handleGroupReady(const ToolWindowGroupReadyReport& report) {
  installGroup(report.group);
  if (const auto it = groupReady_.find(report.group.id()); it != groupReady_.end()) it->second->succeed();
}

void ToolWindowCoordinator::installGroup(const ToolWindowGroup& reported) {
  storeGroup(reported);
  if (isPrimaryGroup(reported.id())) rememberPrimary(reported);
  for (const ToolTabRef& tab : reported.tabs()) {
    groupIdByKind_[tab.kind] = reported.id();
    mapKindToWindowOfGroup(tab.kind, reported.id());
  }
  saveGroupsDetached();
}

void ToolWindowCoordinator::handleGroupInitializationFailure(const ToolWindowGroupInitFailure& failure) {
  const auto it = groupReady_.find(failure.groupId);
  if (it == groupReady_.end()) return;
  it->second->fail(std::make_exception_ptr(ToolWindowInitializationException(failure.stage)));
}

// --- commands to a group window ---

QCoro::Task<bool> ToolWindowCoordinator::presentGroupWindow(QString window, DesktopWindowKind kind) {
  QPointer<ToolWindowCoordinator> self(this);
  const auto& pauses = d_.timings.presentPauses;
  for (std::size_t attempt = 0; attempt <= pauses.size(); ++attempt) {
    try {
      (void)d_.windows->show(window);
      QCoro::Task<ToolWindowVisibility> presenting =
          Calls::lineTo(*this, window, kind).send(kToolWindowGroupPresentMessage, NoPayload{}, codec_.timeId());
      if ((co_await std::move(presenting)).visible == true) co_return true;
    } catch (const std::exception&) {
      // one more attempt, or false
    }
    if (attempt < pauses.size()) co_await QCoro::sleepFor(pauses[attempt]);
    if (!self) co_return false;
  }
  co_return false;
}

QCoro::Task<bool> ToolWindowCoordinator::hideGroupWindow(QString window, DesktopWindowKind kind) {
  QPointer<ToolWindowCoordinator> self(this);
  const auto& pauses = d_.timings.hidePauses;
  for (std::size_t attempt = 0; attempt <= pauses.size(); ++attempt) {
    try {
      if (attempt > 0) (void)d_.windows->hide(window);
      QCoro::Task<ToolWindowHideReply> hiding =
          Calls::lineTo(*this, window, kind).send(kToolWindowGroupHideMessage, NoPayload{}, codec_.timeId());
      if ((co_await std::move(hiding)).hidden == true) co_return true;
    } catch (const std::exception&) {
    }
    if (attempt < pauses.size()) co_await QCoro::sleepFor(pauses[attempt]);
    if (!self) co_return false;
  }
  co_return false;
}

QCoro::Task<bool> ToolWindowCoordinator::ensureGroupPinned(QString window, DesktopWindowKind kind) {
  try {
    QCoro::Task<ToolWindowVisibility> pinning =
        Calls::lineTo(*this, window, kind).send(kToolWindowGroupEnsurePinnedMessage, NoPayload{}, codec_.timeId());
    const ToolWindowVisibility reply = co_await std::move(pinning);
    co_return reply.visible == true && reply.alwaysOnTop == true;
  } catch (const std::exception&) {
    co_return false;
  }
}

QCoro::Task<bool> ToolWindowCoordinator::groupVisibility(QString window, DesktopWindowKind kind) {
  try {
    QCoro::Task<ToolWindowVisibility> asking =
        Calls::lineTo(*this, window, kind).send(kToolWindowGroupVisibilityRequestedMessage, NoPayload{}, codec_.timeId());
    const ToolWindowVisibility reply = co_await std::move(asking);
    if (reply.visible) co_return *reply.visible;
  } catch (const std::exception&) {
  }
  co_return true;  // a window that cannot answer counts as visible
}

QCoro::Task<bool> ToolWindowCoordinator::destroyGroupWindow(QString window, DesktopWindowKind kind) {
  try {
    QCoro::Task<ToolWindowHideReply> destroying =
        Calls::lineTo(*this, window, kind).send(kToolWindowGroupDestroyMessage, NoPayload{}, codec_.timeId());
    co_return (co_await std::move(destroying)).hidden == true;
  } catch (const std::exception&) {
    (void)d_.windows->hide(window);
    co_return false;
  }
}

void ToolWindowCoordinator::scheduleDestroyRetry(QString groupId, QString window, DesktopWindowKind kind) {
  if (destroyRetries_.insert(groupId).second) retryDestroy(groupId, window, kind);
}

QCoro::Task<void> ToolWindowCoordinator::retryDestroy(QString groupId, QString window, DesktopWindowKind kind) {
  QPointer<ToolWindowCoordinator> self(this);
  const auto delays = d_.timings.destroyRetryDelays;
  bool destroyed = false;
  for (const auto delay : delays) {
    co_await QCoro::sleepFor(delay);
    if (!self) co_return;
    destroyed = co_await destroyGroupWindow(window, kind);
    if (!self) co_return;
    if (destroyed) break;
  }
  if (!destroyed) common::debugLog("tool-group", QStringLiteral("unable to destroy source group window: ") + groupId);
  destroyRetries_.erase(groupId);
}

QCoro::Task<void> ToolWindowCoordinator::applyGroup(QString groupId) {
  const ToolWindowGroup* current = group(groupId);
  const auto window = groupWindow(groupId);
  if (!current || !window) co_return;
  QCoro::Task<ToolWindowGroupApplied> applying =
      Calls::lineTo(*this, *window, current->activeTab().kind)
          .send(kToolWindowGroupApplyStateMessage, ToolWindowGroupApplyState{*current, std::nullopt}, codec_.timeId());
  co_await std::move(applying);
}

// --- showing tools ---

QCoro::Task<QString> ToolWindowCoordinator::show(DesktopWindowKind kind, bool preserveScreenshotBubble) {
  co_return co_await Calls::show(*this, kind, Json::object(), preserveScreenshotBubble);
}

QCoro::Task<void> ToolWindowCoordinator::hide(DesktopWindowKind kind) {
  const auto groupId = groupIdByKind_.find(kind);
  if (groupId != groupIdByKind_.end()) {
    const ToolWindowGroup* known = group(groupId->second);
    const auto window = groupWindow(groupId->second);
    if (known && window) co_await hideGroupWindow(*window, known->activeTab().kind);
  } else if (const auto standalone = windowsByKind_.find(kind); standalone != windowsByKind_.end()) {
    (void)d_.windows->hide(standalone->second);
  }
  co_await syncScreenshotBubble();
}

QCoro::Task<void> ToolWindowCoordinator::openToolsFromTray() {
  if (const ToolWindowGroup* primary = primary_.groupId ? group(*primary_.groupId) : nullptr) {
    co_await show(primary->activeTab().kind, true);
    co_return;
  }
  if (d_.showMainWindow) d_.showMainWindow();
}

QCoro::Task<void> ToolWindowCoordinator::handleGlobalHotkey() { co_await capture_->startFromHotkey(); }

std::optional<DesktopWindowKind> ToolWindowCoordinator::captureRequester() const { return capture_->gate().requester(); }

QCoro::Task<QString> ToolWindowCoordinator::ensure(DesktopWindowKind kind) {
  const ToolWindowGroup target = co_await ensureGroupFor(kind);
  co_return co_await ensureRenderableGroupWindow(target.id());
}

bool ToolWindowCoordinator::hasLiveWindow() const {
  const auto groupId = groupIdByKind_.find(DesktopWindowKind::colorPalette);
  if (groupId != groupIdByKind_.end()) return groupWindow(groupId->second).has_value();
  return windowsByKind_.count(DesktopWindowKind::colorPalette) > 0;
}

// --- the screenshot bubble ---

QCoro::Task<void> ToolWindowCoordinator::syncScreenshotBubble() {
  if (d_.bubble) co_await d_.bubble->synchronise();
}

void ToolWindowCoordinator::hideScreenshotBubble() {
  if (d_.bubble) d_.bubble->hideNow();
}

}  // namespace app
