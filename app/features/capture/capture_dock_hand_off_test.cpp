// The overlay page's dock items against a real capture controller, a real workspace controller
// and a coordination that records what it is given.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/shared/widgets/annotation/annotation_context_bar.h"
#include "app/shared/widgets/annotation/annotation_style_dropdown.h"
#include "app/shared/widgets/annotation/annotation_style_module.h"
#include "app/core/annotation/mark_style.h"
#include "app/core/capture/dock_workspace_controller.h"
#include "app/core/capture/screen_capture_service.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/tool_windows/dock_timing/dock_ocr_timing.h"
#include "app/core/tool_windows/dock_timing/dock_request_timings.h"
#include "app/core/tool_windows/dock_timing/dock_translation_timing.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_coordination.h"
#include "app/features/capture/capture_controller.h"
#include "app/features/capture/capture_navigation_port.h"
#include "app/features/capture/capture_overlay_page.h"
#include "app/features/capture/selection_layer.h"
#include "app/features/capture/dock/capture_dock.h"
#include "app/features/capture/dock/capture_overlay_dock.h"
#include "app/features/capture/dock/dock_button.h"
#include "app/features/capture/dock/dock_width_grip.h"
#include "app/features/capture/widgets/shortcut_bar.h"
#include "app/features/capture/testing/capture_test_fakes.h"
#include "app/features/capture/testing/capture_test_ground.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_feedback_notice_view.h"
#include "app/shared/widgets/glass_backdrop.h"
#include "app/shared/widgets/settle_test_support.h"
#include "app/shared/widgets/widget_test_support.h"
#include "common/wait_for_task.h"
#include "platform/plugins/clipboard/clipboard.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

// The coordinator's capture side and the dock's timings as the overlay sees them: transfers,
// deliveries and the dock timing requests begun and cancelled are recorded.
class RecordingCoordination final : public ToolWindowCaptureCoordination, public DockRequestTimings {
 public:
  std::optional<DesktopWindowKind> requester;
  std::vector<ToolTransfer> transfers;
  int deliveries = 0;
  bool failOpen = false;
  QStringList begun;
  QStringList cancelled;
  DockOcrTimingOwner ocrTiming;
  DockTranslationTimingOwner translationTiming;

  std::optional<DesktopWindowKind> captureRequester() const override { return requester; }
  QCoro::Task<ToolWindowCaptureSnapshot> prepareForCapture() override { co_return ToolWindowCaptureSnapshot{}; }
  QCoro::Task<void> restoreAfterCapture(ToolWindowCaptureSnapshot) override { co_return; }
  QCoro::Task<void> restoreCaptureRequester() override { co_return; }
  void failCaptureRequest() override {}
  QCoro::Task<void> deliverCapturedInput(QString, std::optional<double>, CaptureOutput) override {
    ++deliveries;
    co_return;
  }
  QCoro::Task<void> openCapturedTransfer(ToolTransfer transfer) override {
    if (failOpen) throw std::runtime_error("the tool window did not start");
    transfers.push_back(std::move(transfer));
    co_return;
  }
  QCoro::Task<void> deliverGlobalColorSample(DesktopWindowKind, ColorSample) override { co_return; }
  QCoro::Task<void> restoreAfterGlobalColorPick(DesktopWindowKind) override { co_return; }
  QString beginOcr() override { return begun << ocrTiming.begin(), begun.last(); }
  QString beginTranslation(std::optional<QString> id, bool) override {
    return begun << translationTiming.begin(id, 0), begun.last();
  }
  void cancelOcr(const QString& id) override { cancelled << id, ocrTiming.cancel(id); }
  void cancelTranslation(const QString& id) override { cancelled << id, translationTiming.cancel(id); }
};

class DockHandOffTest : public ::testing::Test, protected testing::CaptureTestGround {
 protected:
  DockHandOffTest() : CaptureTestGround(kDesktop) {
    content = new QWidget;
    feedback = new AppFeedbackHost(content, AppFeedbackPlacement::main, &surface);
    surface.resize(kDesktop);
    feedback->resize(kDesktop);
    surface.show();
    navigation.bind({[this]() -> QWidget* { return pages.isEmpty() ? nullptr : pages.last().data(); },
                     [this](const QString& path) { return pushPage(path); },
                     [this] { return !pages.isEmpty(); }, [this] { delete pages.takeLast().data(); },
                     [this](const QString& path, const std::any&) { return pushPage(path); }});
    CaptureControllerDependencies d;
    d.window = &window;
    d.screens = &screens;
    d.navigation = &navigation;
    d.coordinator = &coordination;
    d.dockTimings = &coordination;
    d.clipboard = &clipboard;
    d.sessionFolder = temp.filePath("private/tolvane-session");
    controller = std::make_unique<CaptureController>(std::move(d));
  }
  // A stack of pages as the root navigator keeps them; the picker is a stand-in that reports its
  // first frame (the real one is in capture_overlay_color_pick_test).
  bool pushPage(const QString& path) {
    QWidget* pushed = nullptr;
    if (path == CaptureController::kOverlayRoute) {
      pushed = page = new CaptureOverlayPage(*controller, nullptr, &prefs, &workspaces, content);
    } else if (path == CaptureController::kColorPickerRoute) {
      pushed = new QWidget(content);
      QTimer::singleShot(0, pushed, [this] { controller->notifyOverlayFrameReady(); });
    } else {
      return false;
    }
    pushed->resize(kDesktop);
    pushed->show();
    pages.append(pushed);
    return true;
  }
  // A capture in its overlay phase with a selection of 300 x 200 at (100, 50).
  void startWithSelection() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workspaces.state().loading; }, 2000));
    ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::globalHotkey)));
    ASSERT_TRUE(page);
    page->setSelection(kSelection);
    ASSERT_TRUE(page->dock()->dock());
  }
  void tap(const QString& id) {
    DockButton* button = page->dock()->dock()->item(id);
    ASSERT_TRUE(button) << id.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
  }
  QString notice() const { return feedback->current() ? feedback->current()->message : QString(); }
  QStringList order() const { return workspaces.state().active().order; }

  static constexpr QSize kDesktop{1280, 800};
  static constexpr QRectF kSelection{100, 50, 300, 200};
  RecordingCoordination coordination;
  CaptureNavigationPort navigation;
  platform::Clipboard clipboard;
  QWidget surface;
  QWidget* content = nullptr;
  AppFeedbackHost* feedback = nullptr;
  QList<QPointer<QWidget>> pages;
  QPointer<CaptureOverlayPage> page;
  std::unique_ptr<CaptureController> controller;
};

TEST_F(DockHandOffTest, EachToolItemHandsThePlainCropOverWithItsOwnRecords) {
  struct Case {
    const char* item;
    DesktopWindowKind kind;
    QStringList keys;  // of the module payload
    std::optional<QString> text;
  };
  const Case cases[] = {
      {"ocr", DesktopWindowKind::ocr, {"dockRequestId"}, std::nullopt},
      {"translate", DesktopWindowKind::translation, {"parentRequestId", "translationRequestId"}, std::nullopt},
      {"ai", DesktopWindowKind::aiChat, {}, QStringLiteral("请分析当前截图。")},
      {"edit", DesktopWindowKind::annotationEditor, {}, std::nullopt},
  };
  const QImage want = testing::PatternSource::desktop(kDesktop).copy(kSelection.toRect());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    coordination.transfers.clear();
    startWithSelection();
    // The workspace's items: "ai" and "edit" join the default order first.
    if (!page->dock()->dock()->item(c.item)) {
      workspaces.addToFront(c.item);
      ASSERT_TRUE(page->dock()->dock()->item(c.item));
    }
    // A mark on the overlay never reaches the tool's image.
    page->addMark({.id = "m1", .type = MarkType::rect, .rect = QRectF(120, 60, 80, 50), .style = defaultMarkStyle(MarkType::rect)});
    tap(c.item);
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordination.transfers.size() == 1; }, 3000));
    const ToolTransfer& transfer = coordination.transfers[0];
    EXPECT_EQ(transfer.target, c.kind);
    QStringList keys;
    for (const auto& [key, value] : transfer.modulePayload.items()) keys << QString::fromStdString(key);
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(transfer.text, c.text);
    // The ids are the ones the dock click began.
    if (c.kind == DesktopWindowKind::translation) {
      EXPECT_EQ(transfer.modulePayload["parentRequestId"], transfer.modulePayload["translationRequestId"]);
      EXPECT_EQ(QString::fromStdString(transfer.modulePayload["parentRequestId"].get<std::string>()), coordination.begun.last());
    }
    if (c.kind == DesktopWindowKind::ocr) {
      const QString id = QString::fromStdString(transfer.modulePayload["dockRequestId"].get<std::string>());
      EXPECT_TRUE(id.startsWith("dock-ocr-"));
      EXPECT_EQ(id, coordination.begun.last());
      EXPECT_TRUE(coordination.ocrTiming.elapsedMsForRequest(id)) << "still running";
    }
    ASSERT_TRUE(transfer.input);
    EXPECT_EQ(transfer.input->width, 300);
    EXPECT_EQ(transfer.input->height, 200);
    EXPECT_EQ(transfer.sourceLabel, QStringLiteral("当前截图"));
    EXPECT_EQ(QImage(transfer.input->path).convertToFormat(QImage::Format_RGB32), want);
    EXPECT_EQ(controller->phase(), CapturePhase::idle);
    EXPECT_FALSE(page) << "the overlay closed";
    EXPECT_EQ(coordination.deliveries, 0) << "a hand-off is no confirm";
  }
  EXPECT_TRUE(coordination.cancelled.isEmpty());
}

TEST_F(DockHandOffTest, TheTranslateKeyCarriesNoRecordsAndStopsCancelTheirRequests) {
  startWithSelection();
  QTest::keyClick(page, Qt::Key_T, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return coordination.transfers.size() == 1; }, 3000));
  EXPECT_EQ(coordination.transfers[0].target, DesktopWindowKind::translation);
  EXPECT_TRUE(coordination.transfers[0].modulePayload.empty());

  // Without a selection the request is begun and cancelled at once.
  startWithSelection();
  page->setSelection(std::nullopt);
  page->onDockItemTap("ocr");
  ASSERT_EQ(coordination.cancelled.size(), 1);
  EXPECT_EQ(coordination.cancelled, coordination.begun.mid(0, 1)) << "the one begun for the tap";
  EXPECT_TRUE(coordination.cancelled[0].startsWith("dock-ocr-"));
  EXPECT_FALSE(coordination.ocrTiming.elapsedMsForRequest(coordination.cancelled[0]));
  EXPECT_EQ(notice(), QStringLiteral("请先拖出需要处理的选区。"));
  EXPECT_EQ(controller->phase(), CapturePhase::overlay);

  // A tool window that does not open: the request goes too.
  coordination.failOpen = true;
  page->setSelection(kSelection);
  tap("translate");
  ASSERT_TRUE(QTest::qWaitFor([&] { return coordination.cancelled.size() == 2; }, 3000));
  EXPECT_TRUE(coordination.cancelled[1].startsWith("dock-translation-"));
  EXPECT_EQ(controller->phase(), CapturePhase::idle) << "the overlay had already closed";
}

TEST_F(DockHandOffTest, ConfiguringTapsEditTheDockOnly) {
  startWithSelection();
  workspaces.toggleConfiguring();
  ASSERT_TRUE(page->dock()->popover());
  tap("copy");
  EXPECT_EQ(controller->phase(), CapturePhase::overlay) << "copy does nothing while configuring";
  ASSERT_TRUE(order().contains("rect"));
  tap("rect");
  EXPECT_FALSE(order().contains("rect"));
  EXPECT_FALSE(page->dock()->dock()->item("rect")) << "the dock shows the edit";
  // The last item stays.
  while (order().size() > 1) page->onDockItemTap(order().last());
  const QString last = order().first();
  page->onDockItemTap(last);
  EXPECT_EQ(order(), QStringList{last});
  EXPECT_TRUE(coordination.transfers.empty());
}

TEST_F(DockHandOffTest, ToolsToggleAndNextStepNeedsARequester) {
  startWithSelection();
  tap("rect");
  EXPECT_EQ(page->activeToolId(), QStringLiteral("rect"));
  EXPECT_TRUE(page->dock()->dock()->item("rect")->state().selected);
  tap("arrow");
  EXPECT_EQ(page->activeToolId(), QStringLiteral("arrow"));
  tap("arrow");
  EXPECT_EQ(page->activeToolId(), std::nullopt) << "the active tool again leaves it";
  tap("color");
  EXPECT_EQ(page->activeToolId(), std::nullopt) << "the colour item is no tool";
  EXPECT_EQ(controller->phase(), CapturePhase::colorPicking) << "the picker opens over the overlay";
  waitForTask(controller->exitColorPicking());
  ASSERT_EQ(controller->phase(), CapturePhase::overlay);
  ASSERT_TRUE(page);
  EXPECT_EQ(pages.size(), 1) << "only the overlay is left";

  EXPECT_FALSE(page->dock()->dock()->item("next-step")->state().enabled);
  page->onDockItemTap("next-step");
  EXPECT_EQ(controller->phase(), CapturePhase::overlay);
  coordination.requester = DesktopWindowKind::ocr;
  page->setSelection(kSelection);  // the page reads the requester on its next change
  EXPECT_TRUE(page->dock()->dock()->item("next-step")->state().enabled);
  tap("next-step");
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->phase() == CapturePhase::done; }, 3000));
  EXPECT_EQ(coordination.deliveries, 1);
}

TEST_F(DockHandOffTest, TheWidthAndThePopoverPlaceLastAsLongAsTheOverlayAndTheSelection) {
  ASSERT_TRUE(common::waitForTask(prefs.setDouble("capture.dockWidth", 700)));
  startWithSelection();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->dock()->dockWidth() == 700; }, 2000)) << "read after the first frame";
  EXPECT_EQ(page->dock()->placement()->rect.width(), 700);
  EXPECT_EQ(page->dock()->placement()->rect.left(), (1280 - 700) / 2);

  // A drag of the grip: live, and stored at its end.
  DockWidthGrip* grip = page->dock()->grip();
  ASSERT_TRUE(grip->isVisible());
  QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(6, 20));
  QMouseEvent move(QEvent::MouseMove, QPointF(106, 20), grip->mapToGlobal(QPointF(106, 20)), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(grip, &move);
  EXPECT_EQ(page->dock()->placement()->rect.width(), 800);
  QTest::mouseRelease(page->dock()->grip(), Qt::LeftButton, {}, QPoint(106, 20));
  // On disk: the write runs on after the drag.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    platform::PreferenceStore onDisk(temp.filePath("preferences.json"));
    return onDisk.getDouble("capture.dockWidth") == 800.0;
  }, 2000));
  ASSERT_TRUE(testing::waitForPreferenceWrites(prefs));  // and its caller has its answer before the store goes

  // The popover: dragged past an edge it stays 8 inside, and keeps its place while the selection does.
  workspaces.toggleConfiguring();
  ASSERT_TRUE(page->dock()->popover());
  page->dock()->startConfigDrag();
  page->dock()->updateConfigDrag(QPointF(-5000, -5000));
  page->dock()->endConfigDrag();
  EXPECT_EQ(page->dock()->popoverRect().topLeft(), QPointF(8, 8));
  page->dock()->updateConfigDrag(QPointF(100, 100));  // no drag under way
  EXPECT_EQ(page->dock()->popoverRect().topLeft(), QPointF(8, 8));
  workspaces.toggleConfiguring();
  workspaces.toggleConfiguring();
  EXPECT_EQ(page->dock()->popoverRect().topLeft(), QPointF(8, 8));
  EXPECT_FALSE(feedback->findChild<ShortcutBar*>()->isVisible()) << "no shortcut bar while configuring";

  page->setSelection(std::nullopt);
  EXPECT_FALSE(workspaces.state().configuring) << "no selection: configuring closes";
  EXPECT_FALSE(page->dock()->popoverPosition());
  EXPECT_TRUE(feedback->findChild<ShortcutBar*>()->isVisible());
  page->setSelection(kSelection);
  workspaces.toggleConfiguring();
  EXPECT_EQ(page->dock()->popoverRect().top(), page->dock()->placement()->rect.bottom() + 8) << "back under the dock";
}

// Two monitors, the second smaller: the dock, its card and the toasts stay on the monitor of the
// selection (before one, of the pointer), centred on it and kept inside its edges.
TEST_F(DockHandOffTest, DockCardAndToastStayOnTheMonitorOfTheSelectionOrPointer) {
  const QRect second(800, 0, 480, 600);
  window.displays = {QRect(0, 0, 800, 800), second};
  ASSERT_TRUE(QTest::qWaitFor([&] { return !workspaces.state().loading; }, 2000));
  ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::globalHotkey)));
  ASSERT_TRUE(page);
  auto toastRect = [&] {
    page->showToast(QStringLiteral("提示"));
    return feedback->noticeView() ? QRectF(feedback->noticeView()->geometry()) : QRectF();
  };
  QTest::mouseMove(page->selectionLayer(), QPoint(1000, 100));
  const QRectF early = toastRect();
  EXPECT_NEAR(early.center().x(), QRectF(second).center().x(), 1) << "the pointer's monitor";
  EXPECT_NEAR(early.bottom() + 1, 600 - 0.16 * 600, 1);

  // Low on the second monitor: the block goes over the selection, as the monitor is only 600 high.
  const QRectF low(900, 400, 200, 150);
  page->setSelection(low);
  const QRectF dock = page->dock()->placement()->rect;
  EXPECT_NEAR(dock.center().x(), QRectF(second).center().x(), 0.5);
  EXPECT_GE(dock.left(), second.left() + 12);
  EXPECT_LE(dock.right(), second.right() + 1 - 12);
  EXPECT_EQ(dock.top(), low.top() - 24 - 86);
  EXPECT_EQ(page->dock()->grip()->geometry().right(), dock.toRect().right());
  tap("rect");
  ASSERT_TRUE(page->contextCard());
  EXPECT_NEAR(QRectF(page->contextCard()->geometry()).center().x(), QRectF(second).center().x(), 0.5);

  // A selection on the first monitor takes the toast there, wherever the pointer is.
  page->setSelection(QRectF(100, 100, 200, 100));
  EXPECT_NEAR(page->dock()->placement()->rect.center().x(), 400, 0.5);
  EXPECT_NEAR(toastRect().center().x(), 400, 1);
  EXPECT_NEAR(toastRect().bottom() + 1, 800 - 0.16 * 800, 1);
}

TEST_F(DockHandOffTest, TheParameterCardSitsUnderTheDockWhoseBlockKeepsRoomForIt) {
  startWithSelection();
  auto dockRect = [&] { return page->dock()->placement()->rect; };
  EXPECT_EQ(dockRect().top(), kSelection.bottom() + 24);
  tap("rect");
  AnnotationParameterCard* card = page->contextCard();
  ASSERT_TRUE(card);
  EXPECT_EQ(dockRect().top(), kSelection.bottom() + 24) << "room below for dock and card";
  EXPECT_EQ(card->geometry().top(), dockRect().bottom() + 8);
  EXPECT_EQ(card->height(), 76);
  EXPECT_NEAR(QRectF(card->geometry()).center().x(), kDesktop.width() / 2.0, 0.5) << "centred on the overlay";

  // Near the bottom the whole block goes over the selection: dock, 8, card.
  const QRectF low(100, 500, 300, 200);
  page->setSelection(low);
  EXPECT_EQ(dockRect().top(), low.top() - 24 - 86 - 84);
  EXPECT_EQ(card->geometry().top(), dockRect().bottom() + 8);
  EXPECT_LT(card->geometry().bottom(), low.top());

  // Configuring hides the card, and the dock needs only its own room.
  workspaces.toggleConfiguring();
  EXPECT_FALSE(page->contextCard());
  EXPECT_EQ(dockRect().top(), low.top() - 24 - 86);
  workspaces.toggleConfiguring();
  ASSERT_EQ(page->contextCard(), card);
  EXPECT_EQ(dockRect().top(), low.top() - 24 - 86 - 84);
  EXPECT_EQ(card->geometry().top(), dockRect().bottom() + 8);

  // The glass of the card and of every panel shows the desktop behind it, blurred, at a
  // quarter of its size.
  QList<QPointer<GlassBackdropCache>> panes;
  for (QWidget* panel : page->findChildren<QWidget*>()) {
    if (!panel->isVisible()) continue;
    if (auto* glass = panel->findChild<GlassBackdropCache*>(QString(), Qt::FindDirectChildrenOnly)) panes << glass;
  }
  EXPECT_GE(panes.size(), 5) << "top bar, shortcut bar, display, dock, card";
  for (const QPointer<GlassBackdropCache>& glass : panes) {
    ASSERT_TRUE(glass);
    auto* panel = static_cast<QWidget*>(glass->parent());
    SCOPED_TRACE(panel->metaObject()->className());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !glass->image().isNull(); }, 2000));
    EXPECT_EQ(glass->image().size(), panel->size() / GlassBackdrop::kDownscale);
  }
  ASSERT_TRUE(card->findChild<GlassBackdropCache*>());

  // Leaving the tool takes the card and its room away.
  tap("rect");
  EXPECT_FALSE(page->contextCard());
  EXPECT_EQ(dockRect().top(), low.top() - 24 - 86);
}

// The dock and its popover as the user sees them, beside the build, in both looks.
TEST_F(DockHandOffTest, Screenshots) {
  const QString folder = qEnvironmentVariable("TOLVANE_BIN_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "screenshots go beside the build";
  auto* environment = new ViewEnvironment(&surface, testing::lookFor(false));
  startWithSelection();
  page->setSelection(QRectF(340, 80, 600, 220));
  page->onDockItemTap("arrow");
  for (bool dark : {false, true}) {
    environment->setTheme(testing::lookFor(dark));
    const QString look = dark ? "dark" : "light";
    if (workspaces.state().configuring) workspaces.toggleConfiguring();
    ASSERT_TRUE(testing::waitUntilDrawn(&surface));
    surface.grab().save(folder + "/../capture-dock-normal-" + look + ".png");
    workspaces.toggleConfiguring();
    QTest::qWaitFor([&] { return page->dock()->popover() != nullptr; }, 2000);
    ASSERT_TRUE(page->dock()->popover());
    EXPECT_TRUE(page->dock()->popoverRect().top() > page->dock()->placement()->rect.bottom()) << "room below";
    surface.grab().save(folder + "/../capture-dock-configuring-" + look + ".png");
  }
  // The parameter card under the dock, with the line drop-down open over the glass.
  if (workspaces.state().configuring) workspaces.toggleConfiguring();
  page->annotations().setOpenStyleModule(QStringLiteral("line"));
  for (bool dark : {false, true}) {
    environment->setTheme(testing::lookFor(dark));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->contextBar()->module("line")->floatingDropdown(); }, 2000));
    ASSERT_TRUE(testing::waitUntilDrawn(&surface));
    const QImage shot = surface.grab().toImage();
    const QString look = dark ? "dark" : "light";
    shot.save(folder + "/../capture-context-card-under-dock-" + look + ".png");
    // The drop-down and its shadow, three times as large.
    const QRect around = page->contextBar()->module("line")->floatingDropdown()->geometry().adjusted(-40, -40, 40, 40);
    shot.copy(around).scaled(around.size() * 3).save(folder + "/../capture-dropdown-shadow-" + look + ".png");
  }
}

}  // namespace
}  // namespace app
