#include <gtest/gtest.h>

#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/history/history_messages.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/features/annotation/annotation_session_codec.h"
#include "app/shared/widgets/annotation/annotation_context_bar.h"
#include "app/core/history/history_asset_store.h"
#include "app/core/history/history_service.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/storage/image_output_store.h"
#include "app/core/foundation/storage/input_file_rule.h"
#include "app/core/tool_windows/coordinator/tool_window_input_file_messages.h"
#include "app/shared/widgets/tool_window/tool_window_action_registry.h"
#include "app/features/annotation/annotation_editor_canvas.h"
#include "app/features/annotation/annotation_editor_export_service.h"
#include "app/features/annotation/annotation_editor_test_support.h"
#include "app/features/annotation/annotation_editor_tool_dock.h"
#include "app/features/annotation/annotation_editor_window_page.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/empty_state_view.h"
#include "app/shared/widgets/settle_test_support.h"
#include "app/shared/widgets/widget_test_support.h"
#include "app/core/history/history_save_message.h"
#include "common/wait_for_task.h"
#include "platform/plugins/clipboard/clipboard.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

// The page in a shown window with a notice host and a tab's action registry; the main window is
// a recorder and history saves answer with a record.
struct PageFixture {
  // `configure` replaces what the test needs of the dependencies before the page is made.
  explicit PageFixture(bool dark = false, QSize size = {980, 640},
                       const std::function<void(AnnotationEditorPageDependencies&)>& configure = {})
      : window(size, dark) {
    controller = std::make_unique<AnnotationEditorController>(f.prefs.get(), false);
    output = std::make_unique<ImageOutputStore>(*f.prefs, UserPictureFolders{f.dir.filePath("p"), f.dir.filePath("d")});
    exporter = std::make_unique<AnnotationEditorExportService>(output.get(), nullptr);
    AnnotationEditorPageDependencies d;
    d.controller = controller.get();
    d.exporter = exporter.get();
    d.prefs = f.prefs.get();
    d.clipboard = &clipboard;
    d.tabId = QStringLiteral("tab-1");
    d.invokeMain = [this](DesktopWindowKind, MessageName method, Json) -> QCoro::Task<Json> {
      calls.append(method.toQString());
      co_return Json::object();
    };
    d.historySave = [this](AnnotationHistoryEntry entry) -> QCoro::Task<std::optional<HistoryToolContext>> {
      saves.push_back(kHistorySave.request.encode(annotationHistoryRequest(entry)));
      co_return HistoryToolContext{"rec-1", 1, true};
    };
    if (configure) configure(d);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    page = new AnnotationEditorWindowPage(std::move(d));
    ToolWindowTabActionScope::attach(page, QStringLiteral("tab-1"), &registry);
    layout->addWidget(page);
    host = new AppFeedbackHost(column, AppFeedbackPlacement::toolWindow, window.get());
    host->setGeometry(window->rect());
    host->show();
    settle();
  }
  // Preference writes the page started finish before their store goes. The page goes before its
  // controller: an inline text still open is committed to it as the window closes.
  ~PageFixture() {
    EXPECT_TRUE(testing::waitForPreferenceWrites(*f.prefs));
    delete host;
  }
  void settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
  }
  void load(int w = 400, int h = 300) { controller->acceptInput(test::imageInput(f.image("shot.png", w, h, QColor(240, 244, 250)), w, h)); settle(); }
  const ToolWindowActionItem* item(const QString& id) {
    settle();
    const ToolWindowActionModel* model = registry.modelFor(QStringLiteral("tab-1"));
    if (!model) return nullptr;
    for (const ToolWindowActionItem& i : model->items)
      if (i.id == id) return &i;
    return nullptr;
  }
  void press(const QString& id) {
    const ToolWindowActionItem* i = item(id);
    ASSERT_TRUE(i && i->onPressed) << id.toStdString();
    i->onPressed();
    settle();
  }
  void key(int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(page, &down);
    settle();
  }
  QString notice() const { return host->current() ? host->current()->message : QString(); }

  test::PreferenceFixture f;
  testing::TestWindow window;
  platform::Clipboard clipboard;
  std::unique_ptr<AnnotationEditorController> controller;
  std::unique_ptr<ImageOutputStore> output;
  std::unique_ptr<AnnotationEditorExportService> exporter;
  ToolWindowActionRegistry registry;
  AnnotationEditorWindowPage* page = nullptr;
  AppFeedbackHost* host = nullptr;
  QStringList calls;
  std::vector<Json> saves;
};

TEST(AnnotationEditorWindowPage, ActionBarEntriesFollowTheState) {
  PageFixture p;
  QStringList ids;
  for (const ToolWindowActionItem& i : p.registry.modelFor("tab-1")->items) ids << i.id;
  EXPECT_EQ(ids, (QStringList{"history", "annotation-zoom", "zoom-out", "zoom-value", "zoom-in", "undo", "redo",
                              "annotation-content", "screenshot", "upload", "copy", "save", "clear"}));
  EXPECT_EQ(p.item("zoom-value")->text, "100%");
  EXPECT_FALSE(p.item("undo")->enabled);
  EXPECT_FALSE(p.item("redo")->enabled);
  EXPECT_FALSE(p.item("clear")->enabled);
  for (int i = 0; i < 25; ++i) p.press("zoom-in");
  EXPECT_EQ(p.item("zoom-value")->text, "300%");
  for (int i = 0; i < 30; ++i) p.press("zoom-out");
  EXPECT_EQ(p.item("zoom-value")->text, "50%");

  p.load();
  p.controller->addMark(test::rectMark("a"));
  EXPECT_TRUE(p.item("undo")->enabled);
  EXPECT_TRUE(p.item("clear")->enabled);
  EXPECT_EQ(p.item("history")->label, "开启历史记录");
  EXPECT_FALSE(p.item("history")->selected);
}

// A record that opened its marked picture in place of its marks says so where it opened, whether
// the transfer reached the editor before its page or after.
TEST(AnnotationEditorWindowPage, ARecordWhoseMarksCouldNotBeRestoredSaysSo) {
  const QString message = QStringLiteral("此记录的标注无法恢复为可编辑标注，已打开带标注的图片");
  const auto transfer = [&](test::PreferenceFixture& f, const char* id) {
    ToolTransfer t;
    t.transferId = QString::fromLatin1(id);
    t.target = DesktopWindowKind::annotationEditor;
    t.input = test::imageInput(f.image("marked.png", 200, 100), 200, 100);
    t.modulePayload = Json{{"moduleState", Json{{"input", toJson(*t.input)}}},
                           {"historyMarksNotice", Json{{"code", "HistoryMarksUnreadable"}, {"message", message.toStdString()}}}};
    return t;
  };
  {
    PageFixture p;
    p.controller->acceptTransfer(transfer(p.f, "history-a-1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.notice().isEmpty(); }, 3000));
    EXPECT_EQ(p.notice(), message);
    EXPECT_FALSE(p.controller->takeTransferNotice()) << "shown once";
  }
  PageFixture later(false, {980, 640}, [&](AnnotationEditorPageDependencies& d) {
    test::PreferenceFixture f;
    d.controller->acceptTransfer(transfer(f, "history-b-1"));
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !later.notice().isEmpty(); }, 3000));
  EXPECT_EQ(later.notice(), message);
}

TEST(AnnotationEditorWindowPage, CopyAndSaveSayWhyTheyCannot) {
  PageFixture p;
  EXPECT_TRUE(p.page->findChild<ToolWindowEmptyState*>()->isVisible());
  p.press("copy");
  QTest::qWaitFor([&] { return !p.notice().isEmpty(); }, 3000);
  EXPECT_EQ(p.notice(), "复制标注图片失败，请确认已载入有效图片");
  p.press("save");
  EXPECT_TRUE(p.saves.empty());
  EXPECT_EQ(p.notice(), "没有可保存到历史的标注");

  p.load();
  p.controller->addMark(test::rectMark("a"));
  p.press("save");
  ASSERT_EQ(p.saves.size(), 1u);
  EXPECT_EQ(p.saves[0]["explicitSave"], true) << "the button asks for the save";
  EXPECT_EQ(p.controller->state().savedRevision, p.controller->state().revision);
}

TEST(AnnotationEditorWindowPage, AutomaticSavingStartsOneSavePerRevision) {
  PageFixture p;
  p.load();
  p.press("history");
  EXPECT_EQ(p.item("history")->label, "关闭历史记录");
  EXPECT_TRUE(p.item("history")->selected);
  EXPECT_EQ(waitForTask(p.f.prefs->getBool("annotationEditor.autoHistory")), true);
  p.controller->addMark(test::rectMark("a"));
  p.settle();
  ASSERT_EQ(p.saves.size(), 1u);
  EXPECT_EQ(p.saves[0]["explicitSave"], false);
  p.controller->selectMark(std::nullopt);  // a refresh without a new revision
  p.settle();
  EXPECT_EQ(p.saves.size(), 1u);
  p.controller->addMark(test::rectMark("b"));
  p.settle();
  EXPECT_EQ(p.saves.size(), 2u);
  p.press("history");
  EXPECT_EQ(waitForTask(p.f.prefs->getBool("annotationEditor.autoHistory")), false);
}

TEST(AnnotationEditorWindowPage, APicturePickedOutsideTheCaptureFoldersCanBeSavedToHistory) {
  // The main window's side: its input rule knows only the capture folder; picked files join it
  // through its messages; its history service runs on a real database with that rule.
  QTemporaryDir mainWindow, captures, elsewhere;
  const auto rule = std::make_shared<InputFileRule>(std::vector<QString>{captures.path()});
  MessageRegistry messages(MessageRegistry::failWith("TOOL_WINDOW_DELEGATE_NOT_FOUND"));
  registerInputFileMessages(messages, rule);
  HistoryServiceConfig config;
  config.applicationSupportDirectory = mainWindow.path();
  config.inputRule = rule;
  HistoryService history(std::move(config));

  const QString picked = elsewhere.filePath("picked.png");
  ASSERT_TRUE(QImage(160, 100, QImage::Format_RGB32).save(picked));
  EXPECT_THROW(rule->vet(picked), InputFileRefused) << "not picked yet";
  platform::FileSelector selector(nullptr);
  std::vector<platform::FileDialogRequest> asked;
  selector.setAnswererForTesting([&](const platform::FileDialogRequest& request) {
    asked.push_back(request);
    return QStringList{picked};
  });
  const MainWindowInvoke toMain = [&messages](DesktopWindowKind, MessageName method, Json payload) -> QCoro::Task<Json> {
    if (method.toQString() == QLatin1String("toolWindow.inputFilesChosen")) {
      MessageContext call;
      call.method = method.toQString();
      call.payload = std::move(payload);
      co_await messages.dispatch(std::move(call));
    }
    co_return Json::object();
  };
  std::optional<HistoryRecord> saved;
  PageFixture p(false, {980, 640}, [&](AnnotationEditorPageDependencies& d) {
    d.chooseFiles = [&selector, toMain](platform::FileDialogRequest request) {
      return chooseInputFiles(&selector, std::move(request), toMain);
    };
    d.historySave = [&history, &saved](AnnotationHistoryEntry entry) -> QCoro::Task<std::optional<HistoryToolContext>> {
      const HistoryRecord record = co_await history.archiveRequest(historySaveRequestFromJson(kHistorySave.request.encode(annotationHistoryRequest(entry))));
      saved = record;
      co_return HistoryToolContext{record.id, record.contentRevision, true};
    };
  });

  waitForTask(p.page->pickImage());
  ASSERT_EQ(asked.size(), 1u);
  ASSERT_TRUE(p.controller->state().input);
  EXPECT_EQ(p.controller->state().input->path, picked);
  p.controller->addMark(test::rectMark("a"));
  p.press("save");
  ASSERT_TRUE(QTest::qWaitFor([&] { return saved.has_value(); }, 5000)) << p.notice().toStdString();
  EXPECT_EQ(saved->kind, HistoryRecordKind::annotation);
  const HistoryAsset* original = saved->assetWithRole(HistoryAssetRole::original);
  ASSERT_NE(original, nullptr);
  QFile picture(picked);
  ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
  EXPECT_EQ(history.assetStore()->readOwned(*original), std::optional<QByteArray>(picture.readAll()));
  EXPECT_EQ(p.notice(), "已保存到历史记录");
}

TEST(AnnotationEditorWindowPage, ToolsPanelsAndKeys) {
  PageFixture p;
  p.load();
  p.page->activateTool(MarkType::rect);
  p.settle();
  ASSERT_TRUE(p.page->stylePanel());
  EXPECT_TRUE(p.page->stylePanel()->isVisible());
  EXPECT_TRUE(p.page->dock()->button("矩形")->highlighted());
  p.page->activateTool(MarkType::rect);
  p.settle();
  EXPECT_FALSE(p.page->stylePanel());
  EXPECT_FALSE(p.controller->state().activeTool);

  // Delete removes a selected rectangle but never a sticky note.
  p.controller->addMark(test::rectMark("r"));
  p.key(Qt::Key_Delete);
  EXPECT_TRUE(p.controller->state().marks().isEmpty());
  Mark sticky = test::rectMark("s", QRectF(20, 20, 120, 90), MarkType::sticky);
  sticky.text = QStringLiteral("便签");
  p.controller->addMark(sticky);
  p.page->setFocus();
  p.key(Qt::Key_Backspace);
  EXPECT_EQ(p.controller->state().marks().size(), 1);

  // Escape: the panel first, then the tool.
  p.page->activateTool(MarkType::arrow);
  p.settle();
  ASSERT_TRUE(p.page->stylePanel());
  p.key(Qt::Key_Escape);
  EXPECT_FALSE(p.page->stylePanel());
  EXPECT_EQ(p.controller->state().activeTool, MarkType::arrow);
  p.key(Qt::Key_Escape);
  EXPECT_FALSE(p.controller->state().activeTool);

  // The selection button is highlighted only once a mark is selected.
  EXPECT_FALSE(p.page->dock()->button("选择")->highlighted());
  p.controller->selectMark(QStringLiteral("s"));
  p.settle();
  EXPECT_TRUE(p.page->dock()->button("选择")->highlighted());
}

TEST(AnnotationEditorWindowPage, ToolButtonsNameThemselvesAndTheSequenceButtonNumbersNewMarks) {
  PageFixture p;
  p.load();
  for (const char* name : {"选择", "序号", "矩形", "圆形", "箭头", "折线", "画笔", "文字", "便签", "马赛克", "模糊"}) {
    AnnotationToolButton* button = p.page->dock()->button(QString::fromUtf8(name));
    ASSERT_TRUE(button) << name;
    EXPECT_EQ(button->toolTip(), QString::fromUtf8(name));
  }
  // Pressed with the pointer, the button opens the panel; its switch numbers the marks that follow.
  AnnotationToolButton* sequence = p.page->dock()->button("序号");
  QTest::mouseClick(sequence, Qt::LeftButton, {}, sequence->rect().center());
  QTest::qWaitFor([&] { return p.page->sequencePanel() && p.page->sequencePanel()->isVisible(); }, 2000);
  p.settle();
  ASSERT_TRUE(p.page->sequencePanel());
  EXPECT_TRUE(p.page->sequencePanel()->isVisible());
  EXPECT_TRUE(p.page->rect().contains(p.page->sequencePanel()->geometry())) << "the panel lies inside the page";
  auto* toggle = p.page->sequencePanel()->findChild<QWidget*>("sequence-enabled-switch");
  ASSERT_TRUE(toggle);
  QWidget* top = toggle->window();
  const QPoint onWindow = toggle->mapTo(top, toggle->rect().center());
  EXPECT_EQ(top->childAt(onWindow), toggle) << "nothing covers the switch";
  QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
  QTest::qWaitFor([&] { return p.controller->state().sequenceEnabled; }, 2000);
  p.settle();
  EXPECT_TRUE(p.controller->state().sequenceEnabled);
  p.controller->addMark(test::rectMark("a"));
  p.controller->addMark(test::rectMark("b"));
  ASSERT_TRUE(p.controller->state().marks()[1].sequenceBadge);
  EXPECT_EQ(p.controller->state().marks()[1].sequenceBadge->number, 2);
}

TEST(AnnotationEditorWindowPage, CtrlZUndoesAndCtrlShiftZOrCtrlYRedoes) {
  PageFixture p;
  p.load();
  p.controller->addMark(test::rectMark("a"));
  const auto chord = [&](int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(p.page, &down);
    p.settle();
    return down.isAccepted();
  };
  EXPECT_TRUE(chord(Qt::Key_Z, Qt::ControlModifier));
  EXPECT_TRUE(p.controller->state().marks().isEmpty());
  EXPECT_TRUE(chord(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
  EXPECT_EQ(p.controller->state().marks().size(), 1);
  chord(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(chord(Qt::Key_Y, Qt::ControlModifier));
  EXPECT_EQ(p.controller->state().marks().size(), 1);
  EXPECT_FALSE(chord(Qt::Key_Z, Qt::NoModifier)) << "a plain Z is not a shortcut";
}

TEST(AnnotationEditorWindowPage, SequencePanelShowsTheSelectedBadge) {
  PageFixture p;
  p.load();
  p.page->toggleSequenceModule();
  p.settle();
  ASSERT_TRUE(p.page->sequencePanel());
  EXPECT_TRUE(p.page->sequencePanel()->findChild<QWidget*>("sequence-enabled-switch"));
  EXPECT_FALSE(p.page->sequencePanel()->findChild<QWidget*>("sequence-renumber-button"));
  p.controller->setSequenceEnabled(true);
  p.controller->addMark(test::rectMark("a"));
  p.settle();
  auto* field = p.page->sequencePanel()->findChild<QLineEdit*>("sequence-number-field");
  ASSERT_TRUE(field);
  EXPECT_EQ(field->text(), "1");
  field->setText("abc");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(p.controller->state().marks()[0].sequenceBadge->number, 1);
  field = p.page->sequencePanel()->findChild<QLineEdit*>("sequence-number-field");
  field->setText("12");
  QTest::keyClick(field, Qt::Key_Return);
  p.settle();
  EXPECT_EQ(p.controller->state().marks()[0].sequenceBadge->number, 12);
  EXPECT_TRUE(p.page->sequencePanel()->findChild<QWidget*>("sequence-position-option-内容右下") ||
              p.page->sequencePanel()->findChild<QWidget*>("sequence-renumber-button"));
}

TEST(AnnotationEditorWindowPage, SequencePanelShowsTwelveColourDotsAndAWholePositionPreview) {
  PageFixture p;
  p.load();
  p.controller->setSequenceEnabled(true);
  p.controller->addMark(test::rectMark("a"));
  p.page->toggleSequenceModule();
  p.settle();
  QTest::qWaitFor([&] { return p.page->sequencePanel() != nullptr; }, 2000);
  ASSERT_TRUE(p.page->sequencePanel());
  const auto dots = [&] {
    int count = 0;
    for (QWidget* w : p.page->sequencePanel()->findChildren<QWidget*>())
      if (w->accessibleName() == "序号颜色" && w->isVisible()) ++count;
    return count;
  };
  // The disc before the dots is the opacity drop-down's head, not a colour.
  EXPECT_EQ(dots(), 12);
  QWidget* opacity = p.page->sequencePanel()->findChild<QWidget*>("sequenceOpacity");
  ASSERT_TRUE(opacity);
  EXPECT_NE(opacity->accessibleName(), "序号颜色");

  // The position head shows its whole preview inside its button.
  QWidget* position = p.page->sequencePanel()->findChild<QWidget*>("sequencePosition");
  ASSERT_TRUE(position);
  QWidget* head = nullptr;
  for (QWidget* w : position->findChildren<QWidget*>())
    if (w->accessibleName().startsWith("序号位置 ")) head = w;
  ASSERT_TRUE(head);
  EXPECT_EQ(head->size(), QSize(44, 34));
  EXPECT_TRUE(QRect(QPoint(), head->parentWidget()->size()).adjusted(8, 8, -8, -8).contains(head->geometry()))
      << "head at " << head->geometry().y() << " in a button " << head->parentWidget()->height() << " high";
}

// Without a window manager (the chat's dialog) the corner resizes the top-level widget itself.
TEST(AnnotationEditorWindowPage, TheResizeCornerResizesItsWindow) {
  PageFixture p;
  const QSize before = p.window->size();
  QWidget* corner = p.page->resizeCorner();
  ASSERT_TRUE(corner->isVisible());
  EXPECT_EQ(corner->size(), QSize(18, 18));
  EXPECT_EQ(corner->mapTo(p.page, QPoint(18, 18)), QPoint(p.page->width(), p.page->height()));
  const QPoint at(9, 9);
  const QPoint global = corner->mapToGlobal(at);
  const auto send = [&](QEvent::Type type, QPoint offset, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at + offset), QPointF(global + offset), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(corner, &event);
  };
  send(QEvent::MouseButtonPress, {}, Qt::LeftButton);
  send(QEvent::MouseMove, {60, 40}, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, {60, 40}, Qt::NoButton);
  p.settle();
  EXPECT_EQ(p.window->size(), before + QSize(60, 40));
  send(QEvent::MouseMove, {200, 200}, Qt::NoButton);
  EXPECT_EQ(p.window->size(), before + QSize(60, 40)) << "a move after the release resizes nothing";
}

// Screenshots of the editor with several kinds of mark, light and dark, for a person to look at.
TEST(AnnotationEditorWindowPage, Screenshots) {
  const QString folder = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "TOLVANE_SCREENSHOT_DIR not set";
  for (bool dark : {false, true}) {
    PageFixture p(dark);
    p.load(640, 400);
    p.controller->setSequenceEnabled(true);
    Mark rect = test::rectMark("r", QRectF(40, 40, 180, 110));
    rect.style.color = 0xFFEF4444;
    rect.style.strokeWidth = 4;
    p.controller->addMark(rect);
    Mark arrow = test::rectMark("a", QRectF(260, 60, 140, 90), MarkType::arrow);
    arrow.style.color = 0xFF2563EB;
    arrow.style.strokeWidth = 5;
    arrow.pathPoints = {QPointF(0, 1), QPointF(1, 0)};
    p.controller->addMark(arrow);
    Mark text = test::rectMark("t", QRectF(60, 200, 220, 40), MarkType::text);
    text.text = QStringLiteral("登录按钮在这里");
    text.style.color = 0xFF111827;
    text.style.fontSize = 24;
    p.controller->addMark(text);
    Mark ellipse = test::rectMark("e", QRectF(420, 220, 160, 120), MarkType::ellipse);
    ellipse.style.color = 0xFF14B8A6;
    ellipse.style.strokeWidth = 3;
    p.controller->addMark(ellipse);
    Mark mask = test::rectMark("m", QRectF(320, 280, 80, 60), MarkType::mask);
    p.controller->addMark(mask);
    p.controller->selectMark(QStringLiteral("r"));
    p.page->toggleSequenceModule();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.page->sequencePanel() != nullptr; }, 2000));
    ASSERT_TRUE(testing::waitUntilDrawn(p.window.get()));
    const QString name = QDir(folder).filePath(dark ? "annotation-editor-dark.png" : "annotation-editor-light.png");
    ASSERT_TRUE(p.window->grab().save(name)) << name.toStdString();
    p.page->activateTool(MarkType::rect);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.page->stylePanel() && !p.page->sequencePanel(); }, 2000));
    ASSERT_TRUE(testing::waitUntilDrawn(p.window.get()));
    ASSERT_TRUE(p.window->grab().save(QDir(folder).filePath(dark ? "annotation-editor-style-dark.png" : "annotation-editor-style-light.png")));
  }
}

}  // namespace
}  // namespace app
