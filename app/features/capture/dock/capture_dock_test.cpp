// The dock's widths and placement, and the dock and its popover as widgets.
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/core/capture/dock_catalog.h"
#include "app/core/capture/dock_workspace_controller.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/features/capture/dock/capture_dock.h"
#include "app/features/capture/dock/capture_overlay_layout.h"
#include "app/features/capture/dock/dock_button.h"
#include "app/features/capture/dock/dock_config_controls.h"
#include "app/features/capture/dock/dock_config_popover.h"
#include "app/features/capture/dock/dock_width_grip.h"
#include "app/shared/widgets/app_modal_route.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

DockWorkspace workspaceOf(const QString& preset, bool compact = false) {
  DockWorkspace w = DockPresets::workspaceFor(*DockPresets::find(preset));
  w.compactMode = compact;
  if (compact) w.order = DockCatalog::expandForCompact(w.order);
  return w;
}

TEST(CaptureDockLayoutTest, WidthsFollowTheOrderTheStoredWidthAndTheOverlay) {
  EXPECT_EQ(CaptureDock::normalWidthFor(workspaceOf("balanced")), 1152);
  EXPECT_EQ(CaptureDock::normalWidthFor(workspaceOf("process")), 984);
  EXPECT_EQ(workspaceOf("balanced", true).order.size(), 14);
  EXPECT_EQ(CaptureDock::compactWidthFor(workspaceOf("balanced", true)), 714);
  DockWorkspace unknown = workspaceOf("process");
  unknown.order << "no-such-item" << "divider-1";
  EXPECT_EQ(CaptureDock::normalWidthFor(unknown), 984 + 10) << "an unknown id adds nothing, a divider 10";
  EXPECT_EQ(CaptureDock::compactWidthFor(unknown), CaptureDock::compactWidthFor(workspaceOf("process")) + 31 + 8);

  struct Case {
    const char* preset;
    bool compact;
    double overlayWidth;
    std::optional<double> stored;
    double width, left;
  };
  const Case cases[] = {
      {"balanced", false, 1920, std::nullopt, 1040, 440},  // the default width, centred
      {"process", false, 1920, std::nullopt, 984, 468},    // cut to what its items need
      {"process", false, 1920, 1300, 984, 468},            // a stored width too wide is clamped
      {"balanced", false, 1920, 100, 360, 780},            // and one too narrow
      {"balanced", true, 1920, 999, 714, 603},             // compact ignores the stored width
      {"balanced", true, 700, std::nullopt, 676, 12},      // and stays within the overlay
      {"balanced", false, 300, std::nullopt, 276, 12},     // a tiny overlay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + " " + std::to_string(int(c.overlayWidth)));
    const CaptureDockPlacement p = CaptureOverlayLayout::placeDock(QSizeF(c.overlayWidth, 1080), QRectF(300, 200, 400, 300),
                                                                   workspaceOf(c.preset, c.compact), c.stored, false);
    EXPECT_EQ(p.rect.width(), c.width);
    EXPECT_EQ(p.rect.left(), c.left);
    EXPECT_EQ(p.rect.height(), c.compact ? 43 : 86);
    EXPECT_EQ(p.resizable, !c.compact);
  }
  // The grip widens "process" no further than its items need; "balanced" up to 1152.
  EXPECT_EQ(CaptureOverlayLayout::placeDock({1920, 1080}, {300, 200, 400, 300}, workspaceOf("process"), {}, false).maximumWidth, 984);
  const CaptureDockPlacement balanced =
      CaptureOverlayLayout::placeDock({1920, 1080}, {300, 200, 400, 300}, workspaceOf("balanced"), {}, false);
  EXPECT_EQ(balanced.minimumWidth, 360);
  EXPECT_EQ(balanced.maximumWidth, 1152);
}

TEST(CaptureDockLayoutTest, TheDockGoesBelowAboveOrAtTheBottomAndThePopoverWhereItFits) {
  const DockWorkspace w = workspaceOf("balanced");
  const QSizeF overlay(1920, 1080);
  auto topFor = [&](QRectF selection, bool card = false) {
    return CaptureOverlayLayout::placeDock(overlay, selection, w, {}, card).rect.top();
  };
  EXPECT_EQ(topFor({300, 200, 400, 300}), 524) << "24 under the selection";
  EXPECT_EQ(topFor({300, 500, 400, 500}), 500 - 24 - 86) << "no room below: 24 above";
  EXPECT_EQ(topFor({300, 500, 400, 500}, true), 500 - 24 - 86 - 84) << "the parameter card counts";
  EXPECT_EQ(topFor({300, 60, 400, 980}), 1080 - 86 - 8) << "no room either side: 8 above the bottom";

  const CaptureDockPlacement low = CaptureOverlayLayout::placeDock({1920, 700}, {300, 100, 400, 176}, w, {}, false);
  ASSERT_EQ(low.rect.top(), 300);
  EXPECT_FALSE(low.popoverBelow) << "300 + 86 + 8 + 360 > 700";
  EXPECT_EQ(CaptureOverlayLayout::renderedPopoverPosition(low, 250), QPointF(low.rect.left(), 300 - 250 - 8));
  const CaptureDockPlacement high = CaptureOverlayLayout::placeDock({1920, 1080}, {300, 100, 400, 176}, w, {}, false);
  EXPECT_TRUE(high.popoverBelow);
  EXPECT_EQ(CaptureOverlayLayout::renderedPopoverPosition(high, 250), QPointF(high.rect.left(), 300 + 86 + 8));

  const QSizeF popover(1040, 300);
  EXPECT_EQ(CaptureOverlayLayout::clampPopoverPosition({-50, -50}, overlay, popover), QPointF(8, 8));
  EXPECT_EQ(CaptureOverlayLayout::clampPopoverPosition({5000, 5000}, overlay, popover), QPointF(1920 - 1040 - 8, 1080 - 300 - 8));
  EXPECT_EQ(CaptureOverlayLayout::clampPopoverPosition({100, 100}, {500, 200}, popover), QPointF(8, 8)) << "too big: the corner";
  EXPECT_EQ(CaptureOverlayLayout::centeredLeft(0, 1920), 12);
  EXPECT_EQ(CaptureOverlayLayout::centeredLeft(500, 0), 12);
}

class CaptureDockWidgetTest : public ::testing::Test {
 protected:
  CaptureDockWidgetTest() { window.resize(1400, 400); }
  CaptureDock* show(CaptureDockParams params, int width) {
    auto* dock = new CaptureDock(&window);
    dock->setParams(std::move(params));
    dock->setGeometry(0, 0, width, CaptureDock::heightFor(dock->params().workspace.compactMode));
    window.show();
    QApplication::processEvents();
    return dock;
  }
  QWidget window;
};

TEST_F(CaptureDockWidgetTest, BalancedHoldsTwelveItemsThenTheMoreButtonAndTheFixedOnes) {
  QStringList taps;
  CaptureDockParams params;
  params.workspace = workspaceOf("balanced");
  params.activeToolId = "arrow";
  params.onItemTap = [&](const QString& id) { taps << id; };
  params.shortcutFor = [](const QString& action) -> std::optional<QString> {
    if (action == "capture.save") return QStringLiteral("CTRL+S");
    return std::nullopt;
  };
  CaptureDock* dock = show(params, 1152);
  ASSERT_EQ(dock->workspaceItems().size(), 12);
  QStringList ids;
  for (DockButton* b : dock->workspaceItems()) ids << b->state().definition.id;
  EXPECT_EQ(ids, params.workspace.order);
  EXPECT_TRUE(dock->item("arrow")->state().selected);
  EXPECT_FALSE(dock->item("rect")->state().selected);
  // The fixed items after the more button, in their order and size.
  QList<int> lefts;
  for (const char* id : {"undo", "redo", "pin-desktop", "next-step", "copy", "save", "close"}) {
    ASSERT_TRUE(dock->item(id)) << id;
    lefts << dock->item(id)->mapTo(dock, QPoint()).x();
    EXPECT_EQ(dock->item(id)->size(), QSize(56, 62));
  }
  EXPECT_TRUE(std::is_sorted(lefts.begin(), lefts.end()));
  EXPECT_LT(dock->moreButton()->mapTo(dock, QPoint()).x(), lefts.first());
  EXPECT_EQ(dock->moreButton()->hiddenCount(), 3) << "ai, edit and the divider card";
  EXPECT_FALSE(dock->item("next-step")->state().enabled);
  // Hints: the user's binding where there is one, none where the action is unbound.
  EXPECT_EQ(dock->item("save")->state().definition.shortcut, QStringLiteral("CTRL+S"));
  EXPECT_EQ(dock->item("copy")->state().definition.shortcut, std::nullopt);
  EXPECT_EQ(dock->item("close")->state().definition.shortcut, std::nullopt);
  // All content fits the fit width: nothing scrolls.
  EXPECT_EQ(dock->scrollArea()->horizontalScrollBar()->maximum(), 0);

  QTest::mouseClick(dock->item("ocr"), Qt::LeftButton);
  QTest::mouseClick(dock->item("next-step"), Qt::LeftButton);  // disabled: no tap
  QTest::mouseClick(dock->item("close"), Qt::LeftButton);
  EXPECT_EQ(taps, (QStringList{"ocr", "close"}));
}

TEST_F(CaptureDockWidgetTest, NarrowerThanItsItemsItScrollsAndCompactShrinksEveryBox) {
  CaptureDockParams params;
  params.workspace = workspaceOf("balanced");
  CaptureDock* dock = show(params, 1040);
  EXPECT_GT(dock->scrollArea()->horizontalScrollBar()->maximum(), 0);
  params.workspace = workspaceOf("balanced", true);
  dock->setParams(params);
  dock->resize(714, 43);
  QApplication::processEvents();
  EXPECT_EQ(dock->workspaceItems().size(), 14);
  EXPECT_EQ(dock->item("rect")->size(), QSize(31, 31));
  EXPECT_EQ(dock->item("copy")->size(), QSize(31, 31));
  EXPECT_EQ(dock->scrollArea()->horizontalScrollBar()->maximum(), 0);
}

TEST_F(CaptureDockWidgetTest, WhileConfiguringOnlyWorkspaceItemsTakeDropsOfOtherIds) {
  QList<std::pair<QString, QString>> drops;
  CaptureDockParams params;
  params.workspace = workspaceOf("balanced");
  params.configuring = true;
  params.onDrop = [&](const QString& dragged, const QString& target) { drops.append({dragged, target}); };
  CaptureDock* dock = show(params, 1152);
  EXPECT_TRUE(dock->item("rect")->acceptsDrop("ai"));
  EXPECT_FALSE(dock->item("rect")->acceptsDrop("rect")) << "an item dropped on itself is refused";
  EXPECT_FALSE(dock->item("copy")->acceptsDrop("ai")) << "fixed items take no drops";
  EXPECT_FALSE(dock->item("copy")->state().configuring);
  EXPECT_TRUE(dock->moreButton()->isActive());

  // A card's drag dropped on a dock item.
  DockButton* target = dock->item("ellipse");
  std::unique_ptr<QMimeData> data(DockTile::dragData("ai"));
  QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_TRUE(target->isDropHovered());
  QDropEvent drop(QPointF(10, 10), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  EXPECT_FALSE(target->isDropHovered());
  EXPECT_EQ(drops, (QList<std::pair<QString, QString>>{{"ai", "ellipse"}}));

  params.configuring = false;
  dock->setParams(params);
  EXPECT_FALSE(dock->item("rect")->acceptsDrop("ai"));
}

TEST_F(CaptureDockWidgetTest, TheWidthGripDragsWithinItsRange) {
  DockWidthGrip grip(&window);
  grip.setGeometry(100, 8, 12, 70);
  std::vector<double> changes;
  std::optional<double> ended;
  grip.setParams({.width = 800, .minimum = 360, .maximum = 984,
                  .onChanged = [&](double w) { changes.push_back(w); }, .onEnd = [&](double w) { ended = w; }});
  window.show();
  QTest::mousePress(&grip, Qt::LeftButton, {}, QPoint(6, 30));
  EXPECT_TRUE(grip.isDragging());
  QMouseEvent move(QEvent::MouseMove, QPointF(106, 30), grip.mapToGlobal(QPointF(106, 30)), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(&grip, &move);
  QMouseEvent far(QEvent::MouseMove, QPointF(906, 30), grip.mapToGlobal(QPointF(906, 30)), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(&grip, &far);
  QTest::mouseRelease(&grip, Qt::LeftButton, {}, QPoint(906, 30));
  EXPECT_EQ(changes, (std::vector<double>{900, 984}));
  EXPECT_EQ(ended, 984);
  EXPECT_FALSE(grip.isDragging());
  // A press and release without a move ends with the width it had.
  QTest::mousePress(&grip, Qt::LeftButton, {}, QPoint(6, 30));
  QTest::mouseRelease(&grip, Qt::LeftButton, {}, QPoint(6, 30));
  EXPECT_EQ(ended, 800);
}

class DockConfigPopoverTest : public ::testing::Test {
 protected:
  DockConfigPopoverTest() : store(temp.filePath("preferences.json")), prefs([this] { return &store; }), workspaces(prefs, [](bool) {}) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !workspaces.state().loading; }, 2000));
    popover = new DockConfigPopover(workspaces, {.showToast = [this](const QString& m, bool e) { toasts << (e ? "!" : "") + m; }}, &window);
    popover->resize(1040, popover->heightForWidth(1040));
    window.resize(1100, 700);
    window.show();
    QApplication::processEvents();
  }
  template <class T>
  T* find(const QString& name) const {
    return popover->findChild<T*>(name);
  }

  QTemporaryDir temp;
  platform::PreferenceStore store;
  Prefs prefs;
  DockWorkspaceController workspaces;
  QWidget window;
  DockConfigPopover* popover = nullptr;
  QStringList toasts;
};

TEST_F(DockConfigPopoverTest, PresetsCardsChipsAndButtonsEditTheWorkspaces) {
  EXPECT_TRUE(find<DockSmallButton>("capture-dock-button-常用优先")->params().selected);
  EXPECT_FALSE(find<DockSmallButton>("capture-dock-button-删除")->params().onTap) << "the default workspace stays";
  QStringList cards;
  for (DockItemCard* card : popover->findChildren<DockItemCard*>()) cards << card->id();
  EXPECT_EQ(cards, (QStringList{"edit", "ai", "divider"}));

  QTest::mouseClick(find<DockItemCard>("capture-dock-card-ai"), Qt::LeftButton);
  EXPECT_EQ(workspaces.state().active().order.first(), "ai");
  EXPECT_EQ(workspaces.state().preset, "custom");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the old controls go after the tap
  EXPECT_FALSE(find<DockSmallButton>("capture-dock-button-常用优先")->params().selected) << "no preset after an edit";

  QTest::mouseClick(find<DockPreferenceChip>("capture-dock-preference-小图模式"), Qt::LeftButton);
  EXPECT_TRUE(workspaces.state().active().compactMode);
  QTest::mouseClick(find<DockSmallButton>("capture-dock-button-处理优先"), Qt::LeftButton);
  EXPECT_EQ(workspaces.state().preset, "process");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(find<DockSmallButton>("capture-dock-button-处理优先")->params().selected);

  QTest::mouseClick(find<DockSmallButton>("capture-dock-button-保存"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !toasts.isEmpty(); }, 2000));
  EXPECT_EQ(toasts, QStringList{"已保存。"});
  EXPECT_TRUE(common::waitForTask(prefs.getString("capture.dockWorkspaces")).has_value());

  workspaces.toggleConfiguring();
  QTest::mouseClick(find<QWidget>("capture-dock-config-close"), Qt::LeftButton);
  EXPECT_FALSE(workspaces.state().configuring);
}

TEST_F(DockConfigPopoverTest, SaveAsAsksForANameAndCancelStoresNothing) {
  auto dialogField = [&]() -> QLineEdit* {
    for (AppModalRoute* route : AppModalRoute::openRoutes(&window))
      if (auto* field = route->findChild<QLineEdit*>("workspace-name-field")) return field;
    return nullptr;
  };
  QTest::mouseClick(find<DockSmallButton>("capture-dock-button-另存为"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogField() != nullptr; }, 2000));
  QLineEdit* field = dialogField();
  EXPECT_EQ(field->text(), DockPresets::defaultName()) << "pre-filled with the active name";
  EXPECT_EQ(field->placeholderText(), QStringLiteral("请输入工作区名称"));
  field->setText(QStringLiteral("  我的工作区 "));
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !toasts.isEmpty(); }, 2000));
  EXPECT_EQ(toasts, QStringList{"已另存为。"});
  EXPECT_EQ(workspaces.state().activeName, QStringLiteral("我的工作区")) << "the controller trims";
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(find<DockSmallButton>("capture-dock-button-删除")->params().onTap) << "a workspace of one's own can go";

  QTest::mouseClick(find<DockSmallButton>("capture-dock-button-另存为"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogField() != nullptr; }, 2000));
  QTest::keyClick(dialogField(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogField() == nullptr; }, 2000));
  QTest::qWait(50);  // a toast would be up by now
  EXPECT_EQ(toasts.size(), 1) << "cancelled: no toast";

  QTest::mouseClick(find<DockSmallButton>("capture-dock-button-删除"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return toasts.size() == 2; }, 2000));
  EXPECT_EQ(toasts.last(), "已删除。");
  EXPECT_EQ(workspaces.state().activeName, DockPresets::defaultName());
}

TEST_F(DockConfigPopoverTest, ItsHeightFollowsItsWidthAndTheCardsScrollPast170) {
  const int wide = popover->heightForWidth(1040);
  const int narrow = popover->heightForWidth(380);
  EXPECT_GT(narrow, wide) << "rows wrap";
  EXPECT_LE(narrow - wide, 400);
  for (const QString& id : DockCatalog::baseToolIds()) workspaces.removeVisible(id);  // every card shows
  popover->resize(200, popover->heightForWidth(200));
  QApplication::processEvents();
  const auto* scroll = popover->findChild<QScrollArea*>();
  ASSERT_TRUE(scroll);
  EXPECT_EQ(scroll->height(), DockConfigPopover::kCardsMaxHeight);
}

}  // namespace
}  // namespace app
