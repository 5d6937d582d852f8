// The screen colour picker over the capture overlay, on the main window's real router with the
// real picker page: the dock's colour item picks for the palette, the context bar's pick button
// picks one colour for the current style, and a capture that ends takes both pages away.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/app/router/app_routes.h"
#include "app/shared/widgets/annotation/annotation_color_module.h"
#include "app/shared/widgets/annotation/annotation_context_bar.h"
#include "app/core/capture/dock_workspace_controller.h"
#include "app/core/capture/screen_capture_service.h"
#include "app/core/color/color_palette_capture_port.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/features/capture/capture_controller.h"
#include "app/features/capture/capture_navigation_port.h"
#include "app/features/capture/capture_overlay_page.h"
#include "app/features/capture/dock/capture_dock.h"
#include "app/features/capture/dock/capture_overlay_dock.h"
#include "app/features/capture/dock/dock_button.h"
#include "app/features/capture/testing/capture_test_fakes.h"
#include "app/features/capture/testing/capture_test_ground.h"
#include "app/features/color/color_picker_overlay.h"
#include "app/features/color/color_picker_page.h"
#include "app/shared/widgets/app_feedback.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

using common::waitForTask;

class RecordingPalette final : public ColorPaletteCapturePort {
 public:
  QStringList calls;
  QList<QRgb> samples;
  QCoro::Task<void> showAfterCapture() override { co_return record("showAfterCapture"); }
  QCoro::Task<void> setSampling(bool on) override { co_return record(on ? "sampling on" : "sampling off"); }
  QCoro::Task<void> addSample(ColorSample sample) override {
    samples << sample.argb;
    co_return;
  }

 private:
  void record(const char* call) { calls << QString::fromLatin1(call); }
};

void press(QWidget* picker, QPointF point) {
  ColorPickerPage* page = qobject_cast<ColorPickerPage*>(picker);
  QWidget* region = page->overlay()->regions().front();
  const QPointF local = region->mapFrom(page, point);
  QMouseEvent event(QEvent::MouseButtonPress, local, region->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(region, &event);
}

class OverlayColorPickTest : public ::testing::Test, protected testing::CaptureTestGround {
 protected:
  OverlayColorPickTest() : CaptureTestGround(kDesktop) {
    AppRoutePages pages;
    pages.captureOverlay = [this]() -> QWidget* {
      return new CaptureOverlayPage(*controller, nullptr, &prefs, &workspaces);
    };
    // As the main window builds the picker: a request closes it while it is on top.
    pages.colorPicker = [this](const std::any& request) -> QWidget* {
      if (pickerFails) return nullptr;
      const auto* asked = std::any_cast<AnnotationColorPickerRequest>(&request);
      auto* page = new ColorPickerPage(*controller, asked ? std::optional(*asked) : std::nullopt);
      QObject::connect(page, &ColorPickerPage::closeRequested, page, [this, page] {
        if (navigation.currentContext() == page) navigation.popIfPossible();
      }, Qt::QueuedConnection);
      return page;
    };
    pages.isColorPickerRequest = [](const std::any& extra) {
      return std::any_cast<AnnotationColorPickerRequest>(&extra) != nullptr;
    };
    pages.capturePreservesMainSurface = [this] { return controller->state().preserveMainSurface; };
    router = std::make_unique<AppRouter>(appRoutes(pages), nullptr);
    AppRouter* r = router.get();
    navigation.bind({[r] { return r->currentContext(); }, [r](const QString& path) { return r->push(path); },
                     [r] { return r->canPop(); }, [r] { r->pop(); },
                     [r](const QString& path, const std::any& extra) { return r->push(path, extra); }});
    feedback = new AppFeedbackHost(router->view(), AppFeedbackPlacement::main, &surface);
    surface.resize(kDesktop);
    feedback->resize(kDesktop);
    surface.show();
    surface.activateWindow();
    CaptureControllerDependencies d;
    d.window = &window;
    d.screens = &screens;
    d.navigation = &navigation;
    d.palette = &palette;
    d.sessionFolder = temp.filePath("private/tolvane-session");
    controller = std::make_unique<CaptureController>(std::move(d));
  }

  // A capture in its overlay phase with a selection and one mark.
  void startWithSelectionAndMark() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workspaces.state().loading; }, 2000));
    ASSERT_TRUE(waitForTask(controller->start(CaptureOrigin::globalHotkey)));
    overlay = qobject_cast<CaptureOverlayPage*>(router->currentContext());
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&surface));
    overlay->setSelection(kSelection);
    overlay->addMark({.id = "m1", .type = MarkType::rect, .rect = QRectF(120, 60, 80, 50),
                      .style = defaultMarkStyle(MarkType::rect)});
  }
  // The picker on top of the overlay, its first frame painted.
  QWidget* pickerOnTop() {
    ColorPickerPage* picker = nullptr;
    const bool shown = QTest::qWaitFor([&] {
      picker = qobject_cast<ColorPickerPage*>(router->currentContext());
      return picker && !picker->bitmap().isNull();
    }, 3000);
    EXPECT_TRUE(shown) << "the picker is on top";
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker && QApplication::focusWidget() == picker; }, 1000))
        << "the picker has the keyboard";
    return shown ? picker : nullptr;
  }
  void openFromDock() {
    QTest::mouseClick(overlay->dock()->dock()->item("color"), Qt::LeftButton);
  }
  void openFromContextBar() {
    overlay->onDockItemTap("rect");
    ASSERT_TRUE(overlay->contextBar());
    QTest::mouseClick(overlay->contextBar()->colorModule()->pickButton(), Qt::LeftButton);
  }
  // The overlay is on top again, unchanged, and has the keyboard.
  void expectOverlayBackIntact() {
    ASSERT_TRUE(overlay);
    EXPECT_EQ(router->currentPath().toStdString(), CaptureController::kOverlayRoute.toStdString());
    EXPECT_EQ(controller->phase(), CapturePhase::overlay);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->selection(), std::optional<QRectF>(kSelection));
    ASSERT_EQ(overlay->marks().size(), 1);
    EXPECT_EQ(overlay->marks()[0].id, QStringLiteral("m1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == overlay; }, 1000))
        << "the overlay has the keyboard back";
  }
  // Nothing of the capture is left on the navigator, once the exit transitions have run.
  void expectNothingLeft() {
    EXPECT_EQ(controller->phase(), CapturePhase::idle);
    EXPECT_EQ(router->currentPath().toStdString(), "/");
    EXPECT_TRUE(QTest::qWaitFor([&] {
      return surface.findChildren<ColorPickerPage*>().isEmpty() && surface.findChildren<CaptureOverlayPage*>().isEmpty();
    }, 2000)) << "no picker or overlay left behind";
  }

  static QRgb pixelAt(QPoint p) { return testing::PatternSource::desktop(kDesktop).pixel(p); }

  static constexpr QSize kDesktop{1280, 800};
  static constexpr QRectF kSelection{100, 50, 500, 300};
  RecordingPalette palette;
  CaptureNavigationPort navigation;
  QWidget surface;
  AppFeedbackHost* feedback = nullptr;
  std::unique_ptr<AppRouter> router;
  QPointer<CaptureOverlayPage> overlay;
  bool pickerFails = false;
  std::unique_ptr<CaptureController> controller;
};

TEST_F(OverlayColorPickTest, TheDockItemPicksColoursForThePaletteUntilEscapeReturnsToTheSameOverlay) {
  startWithSelectionAndMark();
  openFromDock();
  EXPECT_EQ(controller->phase(), CapturePhase::colorPicking);
  QPointer<QWidget> picker = pickerOnTop();
  ASSERT_TRUE(picker);
  EXPECT_FALSE(qobject_cast<ColorPickerPage*>(picker)->requestMode());
  ASSERT_TRUE(overlay) << "the overlay lives on under the picker";
  EXPECT_EQ(overlay->activeToolId(), std::nullopt) << "the colour item is no tool";
  ASSERT_TRUE(QTest::qWaitFor([&] { return palette.calls.contains("sampling on"); }, 2000)) << "the palette samples";
  EXPECT_FALSE(palette.calls.contains("showAfterCapture")) << "no palette window over the picker";

  // Each click adds a colour; the picker stays for the next.
  press(picker, {150, 100});
  press(picker, {300, 200});
  ASSERT_TRUE(QTest::qWaitFor([&] { return palette.samples.size() == 2; }, 2000));
  EXPECT_EQ(palette.samples, (QList<QRgb>{pixelAt({150, 100}), pixelAt({300, 200})}));
  EXPECT_EQ(router->currentContext(), picker.data());

  // Enter belongs to the picker now: the capture is not confirmed under it.
  QTest::keyClick(picker, Qt::Key_Return);
  ASSERT_EQ(controller->phase(), CapturePhase::colorPicking);

  QTest::keyClick(picker, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->phase() == CapturePhase::overlay; }, 2000));
  EXPECT_TRUE(palette.calls.endsWith("sampling off"));
  EXPECT_FALSE(palette.calls.contains("showAfterCapture")) << "no palette window over the dock";
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.calls.endsWith("presentCaptureFrame"); }, 1000))
      << "the surface is presented again and takes the keyboard back";
  expectOverlayBackIntact();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !picker; }, 2000)) << "the picker page went";

  // The overlay's own Escape now ends the capture.
  QTest::keyClick(overlay, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->phase() == CapturePhase::idle; }, 3000));
  EXPECT_TRUE(palette.calls.contains("showAfterCapture")) << "the palette comes up once the capture is gone";
  expectNothingLeft();
}

// The main window (a settings page, say) hidden for a pick comes back when the pick ends, and one
// that was hidden stays hidden: from the overlay's dock and from the palette's sampling button.
TEST_F(OverlayColorPickTest, TheMainWindowEndsAPickAsItWasBefore) {
  for (const bool fromPalette : {false, true}) {
    for (const bool visible : {true, false}) {
      SCOPED_TRACE(std::string(fromPalette ? "from the palette" : "from the dock") + (visible ? ", shown" : ", hidden"));
      window.visible = visible;
      window.calls.clear();
      if (fromPalette) {
        waitForTask(controller->startColorPicking(CaptureOrigin::colorPalette));
      } else {
        startWithSelectionAndMark();
        openFromDock();
      }
      QPointer<QWidget> picker = pickerOnTop();
      ASSERT_TRUE(picker);
      EXPECT_FALSE(window.calls.contains("presentRestoredFrame")) << "nothing comes back while picking";
      press(picker, {150, 100});
      QTest::keyClick(picker, Qt::Key_Escape);
      if (!fromPalette) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->phase() == CapturePhase::overlay; }, 2000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == overlay; }, 1000));
        QTest::keyClick(overlay, Qt::Key_Escape);
      }
      ASSERT_TRUE(QTest::qWaitFor([&] { return controller->phase() == CapturePhase::idle; }, 3000));
      EXPECT_EQ(window.visible, visible);
      EXPECT_EQ(window.calls.contains("presentRestoredFrame"), visible) << window.calls.join(", ").toStdString();
      EXPECT_EQ(window.calls.contains("hide"), !visible) << window.calls.join(", ").toStdString();
      expectNothingLeft();
    }
  }
}

TEST_F(OverlayColorPickTest, ThePickButtonColoursTheCurrentStyleAndReturnsToTheOverlay) {
  startWithSelectionAndMark();
  openFromContextBar();
  QPointer<QWidget> picker = pickerOnTop();
  ASSERT_TRUE(picker);
  EXPECT_TRUE(qobject_cast<ColorPickerPage*>(picker)->requestMode());
  EXPECT_TRUE(overlay->isVisible()) << "the overlay shows under the picker";
  EXPECT_EQ(controller->phase(), CapturePhase::overlay) << "a style colour is no colour-picking phase";
  QTest::keyClick(picker, Qt::Key_Return);
  ASSERT_EQ(controller->phase(), CapturePhase::overlay) << "keys on the picker stay there";

  const QPoint at(420, 260);
  press(picker, at);
  ASSERT_TRUE(QTest::qWaitFor([&] { return router->currentPath() == CaptureController::kOverlayRoute; }, 2000));
  expectOverlayBackIntact();
  ASSERT_TRUE(overlay->annotations().currentAnnotationStyle());
  EXPECT_EQ(overlay->annotations().currentAnnotationStyle()->color, pixelAt(at)) << "the rect tool's colour";
  EXPECT_TRUE(overlay->annotations().customColors().contains(pixelAt(at)));
  EXPECT_TRUE(palette.samples.isEmpty()) << "a style colour does not go to the palette";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !picker; }, 2000)) << "the picker page went";

  // Escape on the picker leaves it alone too.
  QTest::mouseClick(overlay->contextBar()->colorModule()->pickButton(), Qt::LeftButton);
  picker = pickerOnTop();
  ASSERT_TRUE(picker);
  QTest::keyClick(picker, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return router->currentPath() == CaptureController::kOverlayRoute; }, 2000));
  expectOverlayBackIntact();
  EXPECT_EQ(overlay->annotations().currentAnnotationStyle()->color, pixelAt(at));
}

TEST_F(OverlayColorPickTest, ACaptureThatEndsUnderEitherPickerLeavesNoPage) {
  for (const bool fromDock : {true, false}) {
    SCOPED_TRACE(fromDock ? "the dock's item" : "the context bar's pick button");
    startWithSelectionAndMark();
    if (fromDock) openFromDock();
    else openFromContextBar();
    ASSERT_TRUE(pickerOnTop());
    waitForTask(controller->cancelCapture());
    expectNothingLeft();
  }
}

TEST_F(OverlayColorPickTest, APickerThatCannotOpenLeavesTheOverlayAsItWas) {
  pickerFails = true;
  startWithSelectionAndMark();
  const QString notice = QStringLiteral("取色器无法打开：capture route is unknown: /color-picker-overlay");
  openFromDock();
  EXPECT_EQ(controller->phase(), CapturePhase::overlay) << "no colour-picking phase without a picker";
  expectOverlayBackIntact();
  ASSERT_TRUE(feedback->current());
  EXPECT_EQ(feedback->current()->message, notice);
  feedback->controller().show(QStringLiteral("-"));
  openFromContextBar();
  expectOverlayBackIntact();
  ASSERT_TRUE(feedback->current());
  EXPECT_EQ(feedback->current()->message, notice);
  EXPECT_TRUE(palette.calls.isEmpty());
}

}  // namespace
}  // namespace app
