#include "app/features/settings/shortcut_settings_page.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include "app/features/settings/key_caps.h"
#include "app/features/settings/page_test_support.h"
#include "app/features/settings/shortcut_row.h"

namespace app {
namespace {

using testing::PageWindow;

class ShortcutPageTest : public ::testing::Test {
 protected:
  void open(bool dark = false) {
    page = new ShortcutSettingsPage(fixture.controller);
    window = std::make_unique<PageWindow>(page, QSize{560, 760}, dark);
  }
  // Sends a key to the page the way the window delivers it to the focused page.
  bool key(QEvent::Type type, int k, bool autoRepeat = false, quint64 timestamp = 0) {
    QKeyEvent event(type, k, Qt::NoModifier, QString(), autoRepeat);
    event.setTimestamp(timestamp ? timestamp : ++clock);
    QApplication::sendEvent(page, &event);
    return event.isAccepted();
  }
  void press(int k) { key(QEvent::KeyPress, k); }
  void release(int k) { key(QEvent::KeyRelease, k); }
  void settleUntil(const std::function<bool()>& done) {
    (void)QTest::qWaitFor(done, 3000);
    PageWindow::settle();
  }
  std::optional<QString> stored(const QString& id) { return fixture.controller.state().shortcutFor(id); }
  ShortcutRecorderBox* recorder(const char* id) {
    return page->findChild<ShortcutRecorderBox*>(QStringLiteral("shortcut-recorder-") + id);
  }

  testing::ControllerFixture fixture;
  quint64 clock = 1000;
  ShortcutSettingsPage* page = nullptr;
  std::unique_ptr<PageWindow> window;
};

TEST_F(ShortcutPageTest, GroupsFollowTheTableAndEveryRowHasItsRecorderKey) {
  const QList<ShortcutGroup> groups = ShortcutSettingsPage::groupDefinitions();
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(groups[0].title, "全局快捷键");
  ASSERT_EQ(groups[0].definitions.size(), 1);
  EXPECT_EQ(groups[0].definitions[0].id, "capture.start");
  EXPECT_EQ(groups[1].title, "截图中快捷键");
  EXPECT_EQ(groups[1].definitions.size(), 8);
  open();
  for (const ShortcutDefinition& d : ShortcutBindings::definitions())
    EXPECT_NE(recorder(d.id.toUtf8().constData()), nullptr) << d.id.toStdString();
  EXPECT_FALSE(page->row("capture.start")->state().showDivider);  // last of its group
  EXPECT_FALSE(page->row("capture.moveSelection")->state().showDivider);
  EXPECT_TRUE(page->row("capture.cancel")->state().showDivider);
}

TEST_F(ShortcutPageTest, CtrlShiftAIsRecordedOnceWhenTheLastKeyGoesUpAndRegisteredWithTheHost) {
  open();
  testing::click(recorder("capture.start"));
  ASSERT_EQ(page->recordingAction(), "capture.start");
  EXPECT_EQ(recorder("capture.start")->placeholderText(), "请按一次快捷键");
  press(Qt::Key_Shift);
  press(Qt::Key_Control);
  press(Qt::Key_A);
  key(QEvent::KeyPress, Qt::Key_A, true);  // auto-repeat records nothing more
  EXPECT_EQ(page->recordedTokens(), (QStringList{"SHIFT", "CTRL", "A"}));
  EXPECT_EQ(page->recordingPreview(), "CTRL+SHIFT+A");
  EXPECT_EQ(recorder("capture.start")->caps()->hotkey(), "CTRL+SHIFT+A");
  release(Qt::Key_Control);
  release(Qt::Key_A);
  EXPECT_EQ(fixture.callCount("registerGlobalHotkey"), 0);
  release(Qt::Key_Shift);
  settleUntil([&] { return !page->recordingAction(); });
  EXPECT_EQ(stored("capture.start"), "CTRL+SHIFT+A");
  EXPECT_EQ(window->notice(), "快捷键已保存");
  EXPECT_GE(fixture.callCount("registerGlobalHotkey"), 1);
  EXPECT_TRUE(fixture.store.getString("settings.shortcuts")->contains("CTRL+SHIFT+A"));
}

TEST_F(ShortcutPageTest, ARepeatSplitIntoARealReleaseAndPressRecordsTheKeyOnce) {
  open();
  page->beginRecording("capture.start");
  press(Qt::Key_Control);
  press(Qt::Key_Shift);
  press(Qt::Key_A);
  for (int i = 0; i < 3; ++i) {  // the window system's repeats, not paired by Qt: one time stamp each
    const quint64 at = ++clock;
    key(QEvent::KeyRelease, Qt::Key_A, false, at);
    key(QEvent::KeyPress, Qt::Key_A, false, at);
  }
  EXPECT_EQ(page->recordedTokens(), (QStringList{"CTRL", "SHIFT", "A"}));
  release(Qt::Key_Control);
  release(Qt::Key_Shift);
  release(Qt::Key_A);
  settleUntil([&] { return !page->recordingAction(); });
  EXPECT_EQ(stored("capture.start"), "CTRL+SHIFT+A");

  // A real second press of the main key while the others are held is still recorded twice.
  page->beginRecording("capture.start");
  press(Qt::Key_Control);
  press(Qt::Key_B);
  release(Qt::Key_B);
  press(Qt::Key_B);
  EXPECT_EQ(page->recordedTokens(), (QStringList{"CTRL", "B", "B"}));
}

TEST_F(ShortcutPageTest, KeysOutsideARecordingAreNotConsumedAndKeysWithoutTokenAreSwallowed) {
  open();
  EXPECT_FALSE(page->onRecordingKey({HotkeyEventType::keyDown, {Qt::Key_A}}));
  page->beginRecording("capture.copy");
  EXPECT_TRUE(page->onRecordingKey({HotkeyEventType::keyDown, {Qt::Key_unknown}}));
  EXPECT_TRUE(page->recordedTokens().isEmpty());
  EXPECT_TRUE(page->heldTokens().isEmpty());
  // Left and right Ctrl are one token: the first release already frees it.
  press(Qt::Key_Control);
  press(Qt::Key_Control);
  release(Qt::Key_Control);
  EXPECT_TRUE(page->heldTokens().isEmpty());
}

TEST_F(ShortcutPageTest, ModifiersAloneShowTheGrammarMessageAndListenAgain) {
  open();
  page->beginRecording("capture.copy");
  press(Qt::Key_Control);
  press(Qt::Key_Alt);
  release(Qt::Key_Alt);
  release(Qt::Key_Control);
  PageWindow::settle();
  EXPECT_EQ(window->notice(), "快捷键必须包含主按键");
  EXPECT_EQ(window->tone(), AppFeedbackTone::warning);
  EXPECT_EQ(page->recordingAction(), "capture.copy");
  EXPECT_TRUE(page->recordedTokens().isEmpty());
  press(Qt::Key_C);
  release(Qt::Key_C);
  settleUntil([&] { return !page->recordingAction(); });
  EXPECT_EQ(stored("capture.copy"), "C");
}

TEST_F(ShortcutPageTest, ADuplicateEndsTheRecordingWithTheControllersMessage) {
  open();
  const std::optional<QString> before = stored("capture.save");
  const std::optional<QString> taken = stored("capture.copy");
  ASSERT_TRUE(taken);
  page->beginRecording("capture.save");
  page->commitRecording("capture.save", *taken);
  settleUntil([&] { return !page->recordingAction(); });
  const QString label = ShortcutBindings::definitionFor("capture.copy")->label;
  EXPECT_EQ(window->notice(), QStringLiteral("与“") + label + QStringLiteral("”重复"));
  EXPECT_EQ(window->tone(), AppFeedbackTone::warning);
  EXPECT_EQ(stored("capture.save"), before);
}

TEST_F(ShortcutPageTest, AHostRefusalShowsItsMessageAndKeepsTheBinding) {
  open();
  fixture.failing.insert("registerGlobalHotkey");
  fixture.hostMessage = "hotkey taken";
  const std::optional<QString> before = stored("capture.start");
  page->beginRecording("capture.start");
  page->commitRecording("capture.start", "CTRL+ALT+K");
  settleUntil([&] { return !page->recordingAction(); });
  EXPECT_FALSE(window->notice().isEmpty());
  EXPECT_EQ(window->tone(), AppFeedbackTone::warning);
  EXPECT_EQ(stored("capture.start"), before);
}

TEST_F(ShortcutPageTest, ClearStartsRecordingCancelLeavesItUnboundAndResetRestores) {
  open();
  ShortcutRow* row = page->row("capture.start");
  EXPECT_TRUE(row->state().isDefault);
  EXPECT_FALSE(row->resetButton()->isEnabledButton());
  EXPECT_EQ(row->firstButton()->toolTip(), "清除快捷键");
  testing::click(row->firstButton());
  settleUntil([&] { return page->recordingAction().has_value(); });
  EXPECT_EQ(page->recordingAction(), "capture.start");
  EXPECT_FALSE(stored("capture.start"));
  EXPECT_GE(fixture.callCount("unregisterGlobalHotkey"), 1);
  EXPECT_EQ(row->firstButton()->toolTip(), "取消录入");
  EXPECT_FALSE(row->resetButton()->isEnabledButton());  // disabled while recording
  testing::click(row->firstButton());
  EXPECT_FALSE(page->recordingAction());
  EXPECT_EQ(recorder("capture.start")->placeholderText(), "未设置");
  EXPECT_EQ(row->firstButton()->toolTip(), "录入快捷键");
  EXPECT_TRUE(row->resetButton()->isEnabledButton());  // unbound is never the default
  testing::click(row->resetButton());
  settleUntil([&] { return stored("capture.start").has_value(); });
  EXPECT_EQ(stored("capture.start"), ShortcutBindings::definitionFor("capture.start")->defaultHotkey);
  EXPECT_EQ(window->notice(), "已恢复默认快捷键");
}

TEST_F(ShortcutPageTest, RecordingTheSameCombinationAgainSavesNothingNew) {
  open();
  const QString current = *stored("capture.copy");
  page->beginRecording("capture.copy");
  page->commitRecording("capture.copy", current);
  settleUntil([&] { return !page->recordingAction(); });
  EXPECT_EQ(window->notice(), "快捷键已保存");
  EXPECT_EQ(stored("capture.copy"), current);
}

TEST_F(ShortcutPageTest, KeyCapsShowOneCapPerPiece) {
  KeyCaps caps("CTRL+SHIFT+A");
  EXPECT_EQ(caps.capTexts().size(), 3);
  EXPECT_EQ(caps.capTexts()[2], "A");
  KeyCaps empty("CTRL+");
  EXPECT_EQ(empty.capTexts(), (QStringList{ShortcutBindings::display(QStringLiteral("CTRL")), QString()}));
}

}  // namespace
}  // namespace app
