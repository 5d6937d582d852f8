// The real host program with this module under the test display: the tray's settings command
// shows the shell, the close dialog quits or minimises, the tray menu's exit row quits, the
// settings pages record a hotkey, switch theme and mode, and refuse a read-only history folder,
// the start-up starts local OCR and its background worker,
// the capture hotkey freezes the desktop for a selection that Enter copies, Ctrl+S saves and the
// dock's OCR item hands to the OCR tool, the history window lists, searches, opens and deletes
// captures, and the screenshot bubble's capture button starts a capture that hides the bubble until
// it ends.
#include "app/main/testing/app_program_fixture.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>

#include "common/json.h"

namespace app {
namespace {

// Whether the tray menu has been drawn around its icon since `before`: from then on it takes the keys.
bool trayMenuDrawn(const QPoint& icon, const QImage& before) {
  const QRect around(icon - QPoint(250, 450), QSize(500, 900));
  return settledDesktop(around, before).copy(around) != before.copy(around);
}

TEST_F(AppProgramTest, SettingsShowTheShellAndQuitEndsTheProgram) {
  QProcess* process = startAndShowSettings();
  ASSERT_NE(process, nullptr);
  const QRect window = *mainWindow(process->processId());
  EXPECT_EQ(window.size(), QSize(480, 780));
  const Look light = look(AppThemeMode::light);
  QImage shot = grabDesktop();
  saveShot(shot, window, "shell-light.png");
  checkShell(shot, window, light);

  shot = openCloseDialog(window, "close-dialog-light.png");
  ASSERT_TRUE(mainWindow(process->processId())) << "the close button must not close the main window";
  const QRect quit = boxOf(shot, window, appThemeControls(light.theme).danger);
  ASSERT_GT(quit.width(), 100) << "no danger button in the close dialog";
  EXPECT_NEAR(quit.height(), 44, 2);
  click(quit.center());
  ASSERT_TRUE(process->waitForFinished(10000));
  EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process->exitCode(), 0);
  EXPECT_FALSE(trayIcon()) << "the icon must leave the tray";
  EXPECT_TRUE(program.trace().contains("method=exitApp"));
  // The look reached the tray menu after the first frame.
  EXPECT_TRUE(program.trace().contains("method=setTrayTheme"));
}

TEST_F(AppProgramTest, StartUpStartsLocalOcrAndItsBackgroundWorkerOverTheModelsRoot) {
  QProcess* process = program.start();
  ASSERT_NE(process, nullptr);
  static const QString started = QStringLiteral("[ocr] local OCR service started over ");
  static const QString background = QStringLiteral("[ocr] background OCR of history records started");
  ASSERT_TRUE(waitUntil([&] { return program.log().contains(background); }, 10000)) << qPrintable(program.log());
  const QString log = program.log();
  EXPECT_FALSE(log.contains(QStringLiteral("did not start"))) << qPrintable(log);
  const qsizetype at = log.indexOf(started);
  ASSERT_GE(at, 0) << qPrintable(log);
  EXPECT_LT(at, log.indexOf(background)) << "the OCR service starts before its background worker";
  const QString root = log.mid(at + started.size()).section(QLatin1Char('\n'), 0, 0).trimmed();
  EXPECT_TRUE(root.startsWith(program.path("data")) && root.endsWith(QStringLiteral("/models"))) << qPrintable(root);
}

TEST_F(AppProgramTest, ADeeplyNestedPreferenceFileIsSetAsideAndTheUserTold) {
  // About 65,000 levels once crashed every start.
  const QByteArray deep = "{\"tolvane.settings.themeMode\":" + QByteArray(65000, '[') + QByteArray(65000, ']') + "}";
  QDir().mkpath(program.path("data/tolvane"));
  QFile seed(program.path("data/tolvane/preferences.json"));
  ASSERT_TRUE(seed.open(QIODevice::WriteOnly) && seed.write(deep) == deep.size());
  seed.close();

  QProcess* process = startAndShowSettings();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  const QRect window = *mainWindow(process->processId());
  const Look light = look(AppThemeMode::light);
  // The notice waits for the window that starts hidden: it is on screen once the window is.
  EXPECT_TRUE(waitUntil([&] { return countOf(grabDesktop(), window, light.colors().brand.warning) >= 20; }, 3000))
      << "no warning notice";
  saveShot(grabDesktop(), window, "preferences-set-aside.png");
  const QStringList aside = QDir(program.path("data/tolvane")).entryList({"preferences.json.damaged-*"}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  QFile moved(program.path("data/tolvane/" + aside[0]));
  ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
  EXPECT_EQ(moved.readAll(), deep);
  EXPECT_EQ(process->state(), QProcess::Running);
}

TEST_F(AppProgramTest, MinimiseKeepsItRunningHiddenUntilTheTrayShowsIt) {
  program.setPreference("settings.themeMode", "dark");
  QProcess* process = startAndShowSettings();
  ASSERT_NE(process, nullptr);
  const QRect window = *mainWindow(process->processId());
  const Look dark = look(AppThemeMode::dark);
  QImage shot = grabDesktop();
  saveShot(shot, window, "shell-dark.png");
  checkShell(shot, window, dark);

  shot = openCloseDialog(window, "close-dialog-dark.png");
  const QRect quit = boxOf(shot, window, appThemeControls(dark.theme).danger);
  ASSERT_GT(quit.width(), 100) << "no danger button in the close dialog";
  // "最小化到托盘" is the second of two equal buttons, 12 px to the right.
  click(quit.center() + QPoint(quit.width() + 12, 0));
  EXPECT_TRUE(waitUntil([&] { return !mainWindow(process->processId()); }, 3000)) << "minimise must hide the window";
  QThread::msleep(500);  // it must not quit a moment later either
  EXPECT_EQ(process->state(), QProcess::Running);
  EXPECT_TRUE(program.trace().contains("method=minimizeToTray"));

  // A second start (the tray's settings command) brings it back; quitting then ends it.
  QProcess second;
  second.setProcessEnvironment(process->processEnvironment());
  second.start(program.path("app/tolvane_app"), {});
  second.waitForFinished(10000);
  ASSERT_TRUE(waitUntil([&] { return mainWindow(process->processId()).has_value(); }, 5000));
  const QImage shown = settledDesktop(*mainWindow(process->processId()));
  click(closeButton(*mainWindow(process->processId())));
  const QRect again = boxOf(settledDesktop(window, shown), window, appThemeControls(dark.theme).danger);
  ASSERT_GT(again.width(), 100);
  click(again.center());
  ASSERT_TRUE(process->waitForFinished(10000));
  EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process->exitCode(), 0);
  EXPECT_FALSE(trayIcon());
}

TEST_F(AppProgramTest, ExitFromTheTrayMenuEndsTheProgram) {
  QProcess* process = program.start();
  ASSERT_NE(process, nullptr);
  std::optional<QPoint> icon;
  ASSERT_TRUE(waitUntil([&] { return program.trace().contains(" method=initializeTray\n") && (icon = trayIcon()); }, 10000))
     ;
  const QImage closed = grabDesktop();
  click(*icon, 3);
  ASSERT_TRUE(waitUntil([&] { return program.trace().contains("tray menu dpi="); }, 3000)) << "the tray menu did not open";
  ASSERT_TRUE(trayMenuDrawn(*icon, closed)) << "the tray menu was not drawn";
  xdotool({"key", "End"});  // the exit row is the last one
  xdotool({"key", "Return"});
  ASSERT_TRUE(process->waitForFinished(10000));
  EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process->exitCode(), 0);
  EXPECT_FALSE(trayIcon()) << "the icon must leave the tray";
  EXPECT_TRUE(program.trace().contains("method=exitApp"));
}

TEST_F(AppProgramTest, RecordedShortcutIsStoredAndRegisteredWithTheHost) {
  QProcess* process = startAndShowSettings();
  ASSERT_NE(process, nullptr);
  const QRect window = *mainWindow(process->processId());
  const Look light = look(AppThemeMode::light);
  const std::optional<QPoint> shortcuts = menuTile(window, light, 2);
  ASSERT_TRUE(shortcuts) << "no settings menu card";
  click(*shortcuts);
  // The capture hotkey's recorder is the page's first.
  const std::optional<QRect> recorder =
      settled([&] { return firstRecorder(grabDesktop(), window, light); }, 5000);
  saveShot(grabDesktop(), window, "shortcuts-light.png");
  ASSERT_TRUE(recorder) << "the shortcut page did not show its recorders";

  static const QString registration = QStringLiteral(" method=registerGlobalHotkey\n");
  const qsizetype registeredBefore = program.trace().count(registration);
  EXPECT_GT(registeredBefore, 0) << "the default hotkey was not registered at start";
  EXPECT_FALSE(program.log().contains("GLOBAL_HOTKEY_CONFLICT")) << program.log().toStdString();
  click({recorder->left() + 12, recorder->center().y()});  // beside the key caps
  // Recording shows the box in its active fill.
  ASSERT_TRUE(waitUntil([&] {
    return (grabDesktop().pixel(recorder->left() + 3, recorder->center().y()) & 0xFFFFFF) !=
           (light.colors().bg.muted & 0xFFFFFF);
  }, 3000)) << "clicking the recorder did not start recording";
  // Keys go to the window the window manager has focused; on a loaded machine the click's focus
  // can come late.
  ASSERT_TRUE(waitUntil([&] { return hasKeyboardFocus(process->processId()); }, 5000)) << "the window never got the keyboard";
  const QImage recording = settledDesktop(window);
  saveShot(recording, window, "shortcuts-recording-light.png");
  xdotool({"keydown", "ctrl+shift+a"});
  saveShot(settledDesktop(window, recording), window, "shortcuts-held-light.png");  // the held keys show
  xdotool({"keyup", "ctrl+shift+a"});
  EXPECT_TRUE(waitUntil([&] {
    return program.preference("settings.shortcuts").value_or(QString()).contains("CTRL+SHIFT+A") &&
           program.trace().count(registration) > registeredBefore;
  }, 5000)) << program.preference("settings.shortcuts").value_or("(none)").toStdString() << "\n"
             << program.log().toStdString();
  saveShot(grabDesktop(), window, "shortcuts-recorded-light.png");

  // The old combination no longer reaches the app; the new one does, once.
  static const QString captured = QStringLiteral("[capture] captured: ");
  xdotool({"key", "ctrl+0"});
  xdotool({"keydown", "ctrl+shift+a"});
  QThread::msleep(500);  // held, as a hand holds it
  saveShot(grabDesktop(), window, "shortcuts-held-light.png");
  xdotool({"keyup", "ctrl+shift+a"});
  EXPECT_TRUE(waitUntil([&] { return program.log().count(captured) >= 1; }, 5000))
      << "the new hotkey did not fire globalHotkeyPressed\n" << program.log().toStdString();
  QThread::msleep(500);  // no second capture may follow
  EXPECT_EQ(program.log().count(captured), 1) << program.log().toStdString();
  xdotool({"key", "Escape"});
}

TEST_F(AppProgramTest, ThemeCardAndModeChangeTheLook) {
  QProcess* process = startAndShowSettings();
  ASSERT_NE(process, nullptr) << program.trace().toStdString();
  const QRect window = *mainWindow(process->processId());
  const Look light = look(AppThemeMode::light);
  click(*menuTile(window, light, 0));
  const QImage before = settledShot(window);
  saveShot(before, window, "appearance-light-before.png");
  const QRgb deepSpaceIcon = light.colors().icon.active;
  ASSERT_GT(countOf(before, window, deepSpaceIcon), 50) << "the page icons are not in the theme's colour";

  // The second theme card, right of the first: the cards start under the title bar (40), the
  // page's back bar (16 + 44 + 8) and an 8 px gap.
  const std::optional<int> cardsTop = window.top() + 40 + 16 + 44 + 8 + 8;
  click({window.left() + window.width() * 3 / 4, *cardsTop + 50});
  ASSERT_TRUE(waitUntil([&] { return program.preference("settings.themeId") == QStringLiteral("morning_pine"); }, 5000))
      << program.preference("settings.themeId").value_or("(none)").toStdString();
  const Look pine = look(AppThemeMode::light, QStringLiteral("morning_pine"));
  QImage themed = settledShot(window);
  saveShot(themed, window, "appearance-light-after-theme.png");
  EXPECT_GT(countOf(themed, window, pine.colors().icon.active), 50) << "the new theme did not reach the page";
  EXPECT_EQ(countOf(themed, window, deepSpaceIcon), 0);

  // "深色": the middle of the three mode tabs at the right of the mode row, the second card below the theme cards.
  const int modeRowTop = *firstRowOf(themed, window.left() + 24, QRect(window.left(), *cardsTop + 130, window.width(), 200),
                                     pine.colors().bg.card);
  click({window.right() - 132, modeRowTop + 41});
  ASSERT_TRUE(waitUntil([&] { return program.preference("settings.themeMode") == QStringLiteral("dark"); }, 5000));
  const Look pineDark = look(AppThemeMode::dark, QStringLiteral("morning_pine"));
  ASSERT_TRUE(waitUntil([&] {
    return (grabDesktop().pixel(window.left() + 5, window.bottom() - 5) & 0xFFFFFF) == (pineDark.colors().bg.page & 0xFFFFFF);
  }, 5000)) << "the page did not turn dark";
  const QImage dark = settledShot(window);
  saveShot(dark, window, "appearance-dark-after-mode.png");
  EXPECT_EQ(dark.pixel(window.left() + 5, window.top() + 120) & 0xFFFFFF, pineDark.colors().bg.page & 0xFFFFFF);
  EXPECT_GT(countOf(dark, window, pineDark.colors().bg.card), 10000) << "the cards did not turn dark";
  EXPECT_GT(countOf(dark, window, pineDark.colors().icon.active), 50);
  // The window's title follows too: light on the dark page (it stayed dark once).
  const int page = qGray(pineDark.colors().bg.page);
  int ink = 0;
  for (int y = window.top() + 10; y < window.top() + 30; ++y)
    for (int x = window.left() + 36; x < window.left() + 116; ++x) ink += qGray(dark.pixel(x, y)) - page > 120;
  EXPECT_GT(ink, 40) << "the title does not stand out from the dark page";
}

TEST_F(AppProgramTest, HistoryLocationRefusesAReadOnlyFolderAndMovesToAWritableOne) {
  QTemporaryDir folders;
  const QString readOnly = folders.filePath("read-only");
  const QString writable = folders.filePath("writable");
  ASSERT_TRUE(QDir().mkpath(readOnly) && QDir().mkpath(writable));
  // Root writes through permission bits, so there the folder is made immutable instead.
  const bool root = run("id", {"-u"}).trimmed() == "0";
  if (root) run("chattr", {"+i", readOnly});
  else QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
  const auto restore = qScopeGuard([&] { if (root) run("chattr", {"-i", readOnly}); });
  QFile probe(readOnly + "/probe");
  if (probe.open(QIODevice::WriteOnly)) GTEST_SKIP() << "no way to make a folder read-only here";

  QProcess* process = startAndShowSettings();
  ASSERT_NE(process, nullptr) << program.trace().toStdString();
  const QRect window = *mainWindow(process->processId());
  const Look light = look(AppThemeMode::light);
  click(*menuTile(window, light, 1));
  const QImage page = settledShot(window);
  // "更改" sits at the right end of the location row, the first card below the title.
  const std::optional<int> rowTop =
      firstRowOf(page, window.left() + 24, QRect(window.left(), window.top() + 100, window.width(), 200), light.colors().bg.card);
  ASSERT_TRUE(rowTop);
  const auto chooseInDialog = [&](const QString& folder) {
    click({window.right() - 54, *rowTop + 42});
    std::optional<QString> dialog;
    ASSERT_TRUE(waitUntil([&] { return (dialog = otherWindowId(process->processId(), window)).has_value(); }, 5000))
        << "the folder dialog did not open";
    saveShot(settledDesktop(geometry(*dialog)), geometry(*dialog), "folder-dialog.png");
    // Keys typed before the dialog holds the keyboard are lost, and a lone Return would then accept
    // the folder the dialog opened in.
    ASSERT_TRUE(typeIntoDialog(*dialog, folder)) << "the dialog stayed open";
  };
  // A notice is told by its bar's colour.
  const auto waitForNotice = [&](QRgb bar, const QString& shotName) {
    return waitUntil([&] {
      const QImage shot = grabDesktop();
      if (countOf(shot, window, bar) < 20) return false;
      saveShot(shot, window, shotName);
      return true;
    }, 3000);
  };

  chooseInDialog(readOnly);
  EXPECT_TRUE(waitForNotice(light.colors().brand.danger, "history-location-refused.png")) << "no error notice";
  EXPECT_EQ(program.preference("history.rootPath"), std::nullopt) << "a refused folder must not be stored";
  EXPECT_EQ(countOf(grabDesktop(), window, light.colors().brand.success), 0) << "a success notice for a refused folder";
  ASSERT_TRUE(waitUntil([&] { return countOf(grabDesktop(), window, light.colors().brand.danger) == 0; }, 6000));

  // A writable folder is stored and becomes the running history's active location.
  chooseInDialog(writable);
  EXPECT_TRUE(waitForNotice(light.colors().brand.success, "history-location-moved.png")) << "no success notice";
  EXPECT_EQ(program.preference("history.rootPath"), writable);
  const QString database = program.path("data/tolvane/Tolvane/history/history.db");
  EXPECT_EQ(run("sqlite3", {database, "SELECT root_path FROM history_locations WHERE active = 1"}).trimmed(), writable);
}

TEST_F(CaptureProgramTest, HotkeyDragAndEnterCopyExactlyTheRegionsPixelsAndArchiveThem) {
  QProcess* process = startWithPicture();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  ASSERT_TRUE(startCapture(process->processId())) << program.log().toStdString();
  saveShot(settledDesktop(QRect(0, 0, 3200, 1200)), QRect(0, 0, 3200, 1200), "capture-overlay-idle.png");
  // 220 x 150 from (40, 30) inside the picture.
  const QPoint from = kPicture.topLeft() + QPoint(40, 30);
  dragSelection(from, from + QPoint(220, 150));
  saveShot(grabDesktop(), QRect(0, 0, 3200, 1200), "capture-overlay-selection.png");
  xdotool({"key", "Return"});
  ASSERT_TRUE(waitUntil([&] { return !overlayShown(process->processId()); }, 5000)) << "the overlay stayed up";
  QImage copied;
  ASSERT_TRUE(waitUntil([&] { return !(copied = clipboardPng()).isNull(); }, 3000)) << program.log().toStdString();
  ASSERT_EQ(copied.size(), QSize(220, 150));
  int wrong = 0;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 220; ++x) wrong += (copied.pixel(x, y) & 0xFFFFFF) != (KnownPicture::pixelAt(40 + x, 30 + y) & 0xFFFFFF);
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(waitUntil([&] { return historyRecords() == 1; }, 5000)) << "history on: one record";
  EXPECT_FALSE(mainWindow(process->processId())) << "a hotkey capture over a hidden window leaves it hidden";
  // The desktop PNG goes with the capture; the session crop stays.
  EXPECT_TRUE(waitUntil([&] { return QDir(program.path("runtime/tolvane/tmp")).entryList({"tolvane_*.png"}).isEmpty(); }, 3000));
  EXPECT_EQ(QDir(program.path("runtime/tolvane/tmp/tolvane-session")).entryList({"capture-*.png"}).size(), 1);
}

TEST_F(CaptureProgramTest, HistoryOffStillCopies) {
  program.setBoolPreference("settings.saveHistory", false);
  QProcess* process = startWithPicture();
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(startCapture(process->processId())) << program.log().toStdString();
  dragSelection(kPicture.topLeft() + QPoint(10, 10), kPicture.topLeft() + QPoint(110, 90));
  xdotool({"key", "Return"});
  QImage copied;
  ASSERT_TRUE(waitUntil([&] { return !(copied = clipboardPng()).isNull() && copied.size() == QSize(100, 80); }, 5000));
  QThread::msleep(500);  // no record may be written a moment later either
  EXPECT_EQ(historyRecords(), 0);
}

TEST_F(CaptureProgramTest, EscapeCancelsAndASecondCaptureWorks) {
  QProcess* process = startWithPicture();
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(startCapture(process->processId())) << program.log().toStdString();
  xdotool({"key", "Escape"});
  ASSERT_TRUE(waitUntil([&] { return !overlayShown(process->processId()); }, 5000))
      << "Escape did not cancel\n" << program.log().toStdString() << program.trace().toStdString();
  EXPECT_FALSE(mainWindow(process->processId()));
  ASSERT_TRUE(startCapture(process->processId())) << "the next capture did not start\n" << program.log().toStdString() << program.trace().toStdString();
  xdotool({"key", "Escape"});
  ASSERT_TRUE(waitUntil([&] { return !overlayShown(process->processId()); }, 5000))
      << program.log().toStdString() << program.trace().toStdString();
  EXPECT_EQ(historyRecords(), 0) << "a cancelled capture archives nothing";
}

// Ctrl+P pins the selection as a card; grown by its handle it still copies the region's own
// pixels, at their own size, from its menu.
TEST_F(CaptureProgramTest, APinnedRegionCopiesItsOwnPixelsFromTheCardsMenu) {
  QProcess* process = startWithPicture();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  ASSERT_TRUE(startCapture(process->processId())) << program.log().toStdString();
  // 160 x 120 from (60, 50) inside the picture.
  const QPoint from = kPicture.topLeft() + QPoint(60, 50);
  dragSelection(from, from + QPoint(160, 120));
  const QRect around(kPicture.topLeft() - QPoint(40, 40), QSize(420, 360));
  const QImage selected = settledDesktop(around);
  xdotool({"key", "ctrl+p"});
  settledDesktop(around, selected);  // the card is drawn
  // The handle's dot sits 3 inside the card's bottom-right corner.
  dragSelection(from + QPoint(157, 117), from + QPoint(237, 177));
  const QImage grown = settledDesktop(around);
  saveShot(grown, around, "capture-pinned-card-program.png");
  const QPoint inCard = from + QPoint(40, 40);
  click(inCard, 3);
  saveShot(settledDesktop(around, grown), around, "capture-pinned-menu-program.png");  // the menu is up
  // The menu opens at the pointer: "编辑", "复制", "取消", 34 high each under an 8-pixel margin.
  click(inCard + QPoint(40, 8 + 34 + 17));
  QImage copied;
  ASSERT_TRUE(waitUntil([&] { return (copied = clipboardPng()).size() == QSize(160, 120); }, 5000))
      << copied.width() << "x" << copied.height() << "\n" << program.log().toStdString();
  int wrong = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) wrong += (copied.pixel(x, y) & 0xFFFFFF) != (KnownPicture::pixelAt(60 + x, 50 + y) & 0xFFFFFF);
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(overlayShown(process->processId())) << "copying a pinned region keeps the capture open";
  xdotool({"key", "Escape"});
  ASSERT_TRUE(waitUntil([&] { return !overlayShown(process->processId()); }, 5000)) << program.log().toStdString();
  EXPECT_EQ(historyRecords(), 0);
}

// A capture from the tray ends with the main window hidden, even when it was shown before.
TEST_F(CaptureProgramTest, ATrayCaptureShowsTheOverlayAndEndsHidden) {
  QProcess* process = startAndShowSettings();
  ASSERT_NE(process, nullptr);
  std::optional<QPoint> icon = trayIcon();
  ASSERT_TRUE(icon);
  const QImage closed = grabDesktop();
  click(*icon, 3);
  ASSERT_TRUE(waitUntil([&] { return program.trace().contains("tray menu dpi="); }, 3000)) << "the tray menu did not open";
  ASSERT_TRUE(trayMenuDrawn(*icon, closed)) << "the tray menu was not drawn";
  xdotool({"key", "Home"});  // the capture row is the first one
  xdotool({"key", "Return"});
  ASSERT_TRUE(waitUntil([&] { return program.log().contains("[capture] presented: ") && overlayShown(process->processId()); },
                        5000))
      << program.log().toStdString();
  xdotool({"key", "Escape"});
  ASSERT_TRUE(waitUntil([&] { return !overlayShown(process->processId()); }, 5000)) << program.log().toStdString();
  EXPECT_FALSE(mainWindow(process->processId())) << "a tray capture leaves the main window hidden";
}

TEST_F(CaptureProgramTest, CtrlSWritesOnePictureAndAReadOnlyFolderNone) {
  QTemporaryDir folders;
  const QString saves = folders.filePath("saves");
  const QString readOnly = folders.filePath("read-only");
  ASSERT_TRUE(QDir().mkpath(readOnly));
  // Root writes through permission bits, so there the folder is made immutable instead.
  const bool root = run("id", {"-u"}).trimmed() == "0";
  if (root) run("chattr", {"+i", readOnly});
  else QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
  const auto restore = qScopeGuard([&] { if (root) run("chattr", {"-i", readOnly}); });
  QFile probe(readOnly + "/probe");
  const bool readOnlyWorks = !probe.open(QIODevice::WriteOnly);
  const QPoint from = kPicture.topLeft() + QPoint(20, 20);
  const QPoint to = kPicture.topLeft() + QPoint(140, 100);

  QProcess* process = startWithPicture();
  ASSERT_NE(process, nullptr);
  // The save folder is read when saving, so the running program takes each new setting.
  if (readOnlyWorks) {
    program.setPreference("settings.saveDir", readOnly);
    ASSERT_TRUE(startCapture(process->processId())) << program.log().toStdString();
    dragSelection(from, to);
    xdotool({"key", "ctrl+s"});
    ASSERT_TRUE(waitUntil([&] { return program.log().contains("[capture] save failed: "); }, 3000)) << program.log().toStdString();
    saveShot(settledDesktop(QRect(0, 0, 3200, 1200)), QRect(0, 0, 3200, 1200), "capture-save-refused.png");
    EXPECT_TRUE(overlayShown(process->processId())) << "a refused save keeps the overlay";
    EXPECT_TRUE(QDir(readOnly).entryList(QDir::Files | QDir::Hidden).isEmpty());
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitUntil([&] { return !overlayShown(process->processId()); }, 5000));
  }
  program.setPreference("settings.saveDir", saves);
  ASSERT_TRUE(startCapture(process->processId())) << program.log().toStdString();
  dragSelection(from, to);
  xdotool({"key", "ctrl+s"});
  ASSERT_TRUE(waitUntil([&] { return !overlayShown(process->processId()); }, 5000)) << "a save ends the capture";
  const QStringList saved = QDir(saves).entryList(QDir::Files | QDir::Hidden);
  ASSERT_EQ(saved.size(), 1) << saved.join(" ").toStdString() << program.log().toStdString();
  EXPECT_TRUE(saved[0].startsWith("tolvane_") && saved[0].endsWith(".png"));
  EXPECT_EQ(QImage(saves + "/" + saved[0]).size(), QSize(120, 80));
  if (!readOnlyWorks) GTEST_SKIP() << "no way to make a folder read-only here";
}

// One flat colour, so a record's thumbnail shows which capture it is.
class FlatPicture : public QRasterWindow {
 public:
  void setColor(QRgb color) {
    color_ = color;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor::fromRgb(color_)); }

 private:
  QRgb color_ = 0;
};

// Three captures, then the history window from the tray: its cards, a keyword search, opening a
// record in its tool and deleting one.
class HistoryTabProgramTest : public CaptureProgramTest {
 protected:
  static constexpr QRgb kColors[3] = {0xC83232, 0x32A050, 0x3246C8};

  // Three captures of the flat picture in red, green and blue, in that order.
  void captureThree(qint64 pid) {
    flat.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    flat.setGeometry(kPicture);
    flat.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&flat));
    for (int i = 0; i < 3; ++i) {
      flat.setColor(kColors[i]);
      const QPoint inside = kPicture.center();
      ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return (grabDesktop().pixel(inside) & 0xFFFFFF) == kColors[i];
      }, 5000)) << "the picture did not turn to colour " << i;
      ASSERT_TRUE(startCapture(pid)) << program.log().toStdString();
      dragSelection(kPicture.topLeft() + QPoint(20, 20), kPicture.topLeft() + QPoint(260, 200));
      xdotool({"key", "Return"});
      ASSERT_TRUE(waitUntil([&] { return !overlayShown(pid) && historyRecords() == i + 1; }, 6000))
          << "capture " << i << "\n" << program.log().toStdString();
      settledDesktop(kPicture);  // the overlay has faded out
    }
    flat.hide();
  }
  // The history window: the process's largest visible window that is not the main window.
  static std::optional<std::pair<QString, QRect>> groupWindow(qint64 pid) {
    std::optional<std::pair<QString, QRect>> found;
    for (const QString& id : visibleWindowIds(pid)) {
      const QRect r = geometry(id);
      if (r.width() >= 500 && r.height() >= 300 && (!found || r.width() * r.height() > found->second.width() * found->second.height()))
        found = std::make_pair(id, r);
    }
    return found;
  }
  bool openHistoryFromTray() {
    // A click while the last capture's windows still go can miss the menu, and the tray can be
    // between two embeddings of its icon: look for the icon again and retry.
    for (int attempt = 0; attempt < 3; ++attempt) {
      std::optional<QPoint> icon;
      if (!waitUntil([&] { return (icon = trayIcon()).has_value(); }, 3000)) continue;
      const qsizetype opened = program.trace().count("tray menu dpi=");
      const QImage closed = grabDesktop();
      click(*icon, 3);
      if (!waitUntil([&] { return program.trace().count("tray menu dpi=") > opened; }, 3000)) continue;
      if (!trayMenuDrawn(*icon, closed)) continue;
      for (const char* key : {"Down", "Down", "Down", "Return"}) xdotool({"key", key});
      return true;
    }
    return false;
  }
  // The capture colours of the cards' thumbnails, left to right and top to bottom, and where each is.
  static std::vector<int> cardOrder(const QImage& shot, const QRect& window, std::map<int, QPoint>* centres = nullptr) {
    std::vector<std::pair<int, int>> firstSeen;  // (scan position, colour index)
    for (int c = 0; c < 3; ++c) {
      QRect box;
      for (int y = window.top(); y <= window.bottom(); y += 2)
        for (int x = window.left(); x <= window.right(); x += 2)
          if ((shot.pixel(x, y) & 0xFFFFFF) == kColors[c]) box |= QRect(x, y, 1, 1);
      if (box.width() < 20 || box.height() < 20) continue;
      firstSeen.push_back({(box.top() / 40) * 100000 + box.left(), c});
      if (centres) (*centres)[c] = box.center();
    }
    std::sort(firstSeen.begin(), firstSeen.end());
    std::vector<int> order;
    for (const auto& seen : firstSeen) order.push_back(seen.second);
    return order;
  }
  std::optional<QRect> settledGroupWindow(qint64 pid) {
    std::optional<QRect> last;
    std::optional<QRect> now;
    waitUntil([&] {
      const auto found = groupWindow(pid);
      now = found ? std::optional(found->second) : std::nullopt;
      const bool same = now && last && *now == *last;
      last = now;
      return same;
    }, 8000);
    return now;
  }

  QString sql(const QString& statement) {
    const QString database = program.path("data/tolvane/Tolvane/history/history.db");
    return run("sqlite3", {"-cmd", ".timeout 5000", database, statement}).trimmed();
  }
  // The absolute path of a record's file of one role.
  QString assetPath(const QString& recordId, const char* role) {
    return sql(QStringLiteral("SELECT l.root_path || '/' || a.relative_path FROM history_assets a JOIN history_locations l "
                              "ON l.id = a.location_id WHERE a.record_id = '%1' AND a.role = '%2'")
                   .arg(recordId, QString::fromLatin1(role)));
  }

  static constexpr QPoint kHistoryTab{82, 25};
  static constexpr QPoint kModeSelect{45, 74};
  static constexpr QPoint kSearchField{600, 74};
  FlatPicture flat;
};

// The settings row "历史记录" opens the history window; the settings asked for again then come
// over that pinned tool window instead of under it.
TEST_F(HistoryTabProgramTest, TheSettingsHistoryRowOpensItAndTheSettingsComeBackAboveIt) {
  QProcess* process = startAndShowSettings();
  ASSERT_NE(process, nullptr) << program.trace().toStdString();
  const qint64 pid = process->processId();
  const QRect window = *mainWindow(pid);
  const std::optional<QPoint> row = menuTile(window, look(AppThemeMode::light), 6);
  ASSERT_TRUE(row);
  click(*row);
  std::optional<std::pair<QString, QRect>> history;
  ASSERT_TRUE(waitUntil([&] { return (history = groupWindow(pid)).has_value(); }, 8000))
      << "the row opened no history window\n" << program.log().toStdString();
  saveShot(grabDesktop(), history->second.united(window), "settings-history-row.png");

  // Stacking order, bottom first, of the window manager's client windows.
  const auto stackIndex = [](const QString& id) {
    const QString list = run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    const QStringList ids = list.section('#', 1).split(',', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < ids.size(); ++i)
      if (ids[i].trimmed().toULongLong(nullptr, 16) == id.toULongLong()) return i;
    return qsizetype(-1);
  };
  const std::optional<QString> mainId = [&]() -> std::optional<QString> {
    for (const QString& id : visibleWindowIds(pid))
      if (geometry(id) == window) return id;
    return std::nullopt;
  }();
  ASSERT_TRUE(mainId);
  QProcess second;
  second.setProcessEnvironment(process->processEnvironment());
  second.start(program.path("app/tolvane_app"), {});
  second.waitForFinished(10000);
  EXPECT_TRUE(waitUntil([&] { return stackIndex(*mainId) > stackIndex(history->first); }, 5000))
      << "the settings stayed under the pinned history window";
}

TEST_F(HistoryTabProgramTest, ThreeCapturesListSearchOpenAndDelete) {
  QProcess* process = startProgram();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  const qint64 pid = process->processId();
  captureThree(pid);
  if (HasFatalFailure()) return;

  ASSERT_TRUE(openHistoryFromTray());
  const std::optional<QRect> window = settledGroupWindow(pid);
  ASSERT_TRUE(window) << "no history window\n" << program.log().toStdString();
  QImage shot;
  waitUntil([&] { return cardOrder(shot = settledShot(*window), *window).size() == 3; }, 5000);  // the cards load
  saveShot(shot, *window, "history-tab-light.png");
  EXPECT_EQ(cardOrder(shot, *window), (std::vector<int>{2, 1, 0})) << "three cards, newest first";

  // The red and the blue capture mention an invoice (a note written by another program).
  const QStringList ids = sql("SELECT id FROM history_records ORDER BY created_at").split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(ids.size(), 3);
  for (const QString& id : {ids[0], ids[2]}) {
    sql(QStringLiteral("UPDATE history_records SET note = 'invoice' WHERE id = '%1';"
                       "UPDATE history_fts SET text = text || ' invoice' WHERE record_id = '%1';").arg(id));
  }
  // Keyword mode from the mode select (its second entry), then the search.
  click(window->topLeft() + kModeSelect);
  const QImage menu = settledDesktop(*window, shot);
  saveShot(menu, *window, "history-tab-mode-menu.png");
  click(window->topLeft() + kModeSelect + QPoint(0, 34 + 8 + 4 + 34));
  settledDesktop(*window, menu);  // the menu closed
  click(window->topLeft() + kSearchField);
  xdotool({"type", "invoice"});
  xdotool({"key", "Return"});
  std::map<int, QPoint> centres;
  QImage found;
  waitUntil([&] { return cardOrder(found = settledShot(*window), *window).size() == 2; }, 5000);  // the search ran
  saveShot(found, *window, "history-tab-keyword.png");
  ASSERT_EQ(cardOrder(found, *window, &centres), (std::vector<int>{2, 0})) << "the keyword keeps the two invoices";

  // Opening the blue one hands it to the editor with its original file.
  const QString original = assetPath(ids[2], "original");
  ASSERT_FALSE(original.isEmpty());
  click(centres[2]);
  ASSERT_TRUE(waitUntil([&] { return program.log().contains("transfer for annotationEditor: " + original); }, 5000))
      << "original " << original.toStdString() << "\n" << program.log().toStdString();
  const QImage opened = settledDesktop(*window, found);
  saveShot(opened, *window, "history-tab-opened.png");

  // Back in the history tab: "编辑", the red card, "删除" and the confirmation remove its files.
  const QStringList files = {assetPath(ids[0], "original"), assetPath(ids[0], "rendered"), assetPath(ids[0], "thumbnail")};
  for (const QString& file : files) ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
  click(window->topLeft() + kHistoryTab);
  const QImage historyTab = settledDesktop(*window, opened);
  click(QPoint(window->right() - 32, window->top() + kSearchField.y()));
  settledDesktop(*window, historyTab);
  // The page is built afresh with its first query: all three again.
  centres.clear();
  QImage all;
  waitUntil([&] { return cardOrder(all = settledShot(*window), *window).size() == 3; }, 5000);
  ASSERT_EQ(cardOrder(all, *window, &centres), (std::vector<int>{2, 1, 0}));
  click(centres[0]);
  const QRgb danger = appThemeControls(look(AppThemeMode::light).theme).danger;
  QImage editing = settledDesktop(*window, all);
  saveShot(editing, *window, "history-tab-editing.png");
  const QRect bar(window->left(), window->top() + 50, window->width(), 50);
  const QRect deleteButton = boxOf(editing, bar, danger);
  ASSERT_GT(deleteButton.width(), 30) << "no delete button";
  click(deleteButton.center());
  const QImage dialog = settledDesktop(*window, editing);
  saveShot(dialog, *window, "history-tab-delete-dialog.png");
  QRect confirm = boxOf(dialog, window->adjusted(0, 100, 0, 0), danger);
  ASSERT_GT(confirm.width(), 50) << "no confirmation";
  click(confirm.center());
  ASSERT_TRUE(waitUntil([&] { return std::none_of(files.begin(), files.end(), [](const QString& f) { return QFile::exists(f); }); }, 5000))
      << "the deleted record's files stay";
  EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM history_records WHERE id = '%1' AND lifecycle_state = 'active'").arg(ids[0])), "0");
  for (const QString& id : {ids[1], ids[2]}) EXPECT_TRUE(QFile::exists(assetPath(id, "original"))) << "only the chosen record goes";
  QImage left;
  waitUntil([&] { return cardOrder(left = settledShot(*window), *window).size() == 2; }, 5000);  // the card went
  EXPECT_EQ(cardOrder(left, *window), (std::vector<int>{2, 1}));
}

// The history tab at the group window's full width and compact, in both looks.
TEST_F(HistoryTabProgramTest, WideAndCompactInBothLooks) {
  for (const char* mode : {"light", "dark"}) {
    SCOPED_TRACE(mode);
    program.setPreference("settings.themeMode", mode);
    QProcess* process = startProgram();
    ASSERT_NE(process, nullptr) << program.log().toStdString();
    const qint64 pid = process->processId();
    if (QString::fromLatin1(mode) == "light") captureThree(pid);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(openHistoryFromTray());
    ASSERT_TRUE(settledGroupWindow(pid)) << "no history window\n" << program.log().toStdString();
    const auto group = groupWindow(pid);
    ASSERT_TRUE(group);
    // The size the last run left is kept: set the wide one first.
    xdotool({"windowsize", group->first, "1180", "760"});
    waitUntil([&] { return groupWindow(pid) && groupWindow(pid)->second.width() == 1180; }, 5000);
    const QRect wide = *settledGroupWindow(pid);
    EXPECT_EQ(wide.width(), 1180);
    const QImage wideShot = settledShot(wide);
    saveShot(wideShot, wide, QStringLiteral("history-tab-1180-%1.png").arg(mode));
    EXPECT_EQ(cardOrder(wideShot, wide), (std::vector<int>{2, 1, 0}));
    xdotool({"windowsize", group->first, "600", "600"});
    waitUntil([&] { return groupWindow(pid) && groupWindow(pid)->second.width() == 600; }, 5000);
    const QRect compact = *settledGroupWindow(pid);
    EXPECT_EQ(compact.width(), 600);
    const QImage compactShot = settledShot(compact);
    saveShot(compactShot, compact, QStringLiteral("history-tab-compact-%1.png").arg(mode));
    EXPECT_EQ(cardOrder(compactShot, compact), (std::vector<int>{2, 1, 0}));
    process->kill();
    process->waitForFinished(5000);
    waitUntil([&] { return !trayIcon(); }, 5000);  // its windows have left the display
  }
}


TEST_F(BubbleProgramTest, ItsCaptureButtonStartsACaptureThatHidesItUntilTheEnd) {
  QProcess* process = startProgram();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  const qint64 pid = process->processId();
  const std::optional<QRect> collapsed = settledBubble(pid);
  ASSERT_TRUE(collapsed) << program.log().toStdString();
  saveShot(grabDesktop(), collapsed->adjusted(-20, -20, 20, 20), "bubble-program-collapsed.png");
  const std::optional<QRect> expanded = hoverBubble(pid, *collapsed);
  ASSERT_TRUE(expanded);
  saveShot(grabDesktop(), expanded->adjusted(-20, -40, 20, 20), "bubble-program-expanded.png");
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(collapsed->bottomRight(), work.bottomRight() - QPoint(16, 16)) << "16 px from the primary work area's corner";
  EXPECT_GT(expanded->width(), collapsed->width()) << "hovering opens the action panel";
  EXPECT_EQ(expanded->right(), collapsed->right());

  // The panel's first button is the capture; the bubble goes while the overlay is up.
  const qsizetype presented = program.log().count("[capture] presented: ");
  click(QPoint(expanded->left() + 27, expanded->center().y()));
  ASSERT_TRUE(waitUntil([&] { return program.log().count("[capture] presented: ") > presented && overlayShown(pid); }, 5000))
      << program.log().toStdString();
  EXPECT_FALSE(bubble(pid)) << "the bubble shows over its own capture";
  waitUntil([&] { return hasKeyboardFocus(pid); }, 5000);
  settledDesktop(kPicture);  // the overlay has faded in and takes the keys
  xdotool({"key", "Escape"});
  ASSERT_TRUE(waitUntil([&] { return !overlayShown(pid); }, 5000));
  std::optional<QRect> back;
  EXPECT_TRUE(waitUntil([&] { return (back = bubble(pid)).has_value(); }, 5000)) << "the bubble did not come back";
  if (back) {
    EXPECT_EQ(back->bottomRight(), collapsed->bottomRight());
  }
}

// The dock's OCR item hands the plain crop to the OCR tool through the coordinator, with the id of
// its timing record.
TEST_F(CaptureProgramTest, TheDocksOcrItemHandsThePlainCropToTheCoordinator) {
  QProcess* process = startWithPicture();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  ASSERT_TRUE(startCapture(process->processId())) << program.log().toStdString();
  const QPoint from = kPicture.topLeft() + QPoint(40, 30);
  dragSelection(from, from + QPoint(220, 150));
  // The default dock: 1040 wide, centred on the 3200 wide overlay, 24 under the selection; OCR is
  // its first item (8 padding, 56 x 62 boxes).
  const QPoint ocr(kDockFirstItemLeft + 28, from.y() + 150 + 24 + 8 + 31);
  saveShot(grabDesktop(), QRect(1000, 150, 1200, 400), "capture-dock-program.png");
  click(ocr, 1);
  const QString marker = QStringLiteral("[tool-window] captured transfer: ");
  ASSERT_TRUE(waitUntil([&] { return program.log().contains(marker); }, 5000)) << program.log().toStdString();
  ASSERT_TRUE(waitUntil([&] { return !overlayShown(process->processId()); }, 5000)) << "the overlay stayed up";
  const QString log = program.log();
  const qsizetype at = log.indexOf(marker) + marker.size();
  const std::optional<common::Json> parsed = common::parseJson(log.mid(at, log.indexOf('\n', at) - at).toStdString());
  ASSERT_TRUE(parsed);
  const common::Json& payload = *parsed;
  ASSERT_TRUE(payload["dockRequestId"].is_string());
  EXPECT_TRUE(QString::fromStdString(payload["dockRequestId"].get<std::string>()).startsWith("dock-ocr-"));
  EXPECT_EQ(payload["modulePayload"], common::Json({{"dockRequestId", payload["dockRequestId"]}}));
  const common::Json& transfer = payload["transfer"];
  EXPECT_EQ(transfer["target"], "ocr");
  const QImage crop(QString::fromStdString(transfer["input"]["path"].get<std::string>()));
  ASSERT_EQ(crop.size(), QSize(220, 150));
  EXPECT_EQ(transfer["input"]["width"], 220);
  int wrong = 0;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 220; ++x) wrong += (crop.pixel(x, y) & 0xFFFFFF) != (KnownPicture::pixelAt(40 + x, 30 + y) & 0xFFFFFF);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(historyRecords(), 0) << "a hand-off archives nothing";
}
// The dock's colour item opens the screen colour picker over the overlay (the frozen desktop
// without the overlay's dimming); Escape gives the same overlay back, whose Enter then copies
// the selection it kept.
TEST_F(CaptureProgramTest, TheDocksColourItemOpensThePickerAndEscapeReturnsToTheOverlay) {
  QProcess* process = startWithPicture();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  ASSERT_TRUE(startCapture(process->processId())) << program.log().toStdString();
  const QPoint from = kPicture.topLeft() + QPoint(40, 30);
  dragSelection(from, from + QPoint(220, 150));
  // A point of the picture outside the selection, and above the palette that the picker shows
  // under the picture: dimmed on the overlay, plain on the picker.
  const QPoint outside = kPicture.topLeft() + QPoint(420, 60);
  const QRgb plain = KnownPicture::pixelAt(420, 60) & 0xFFFFFF;
  auto shownPlain = [&] { return (grabDesktop().pixel(outside) & 0xFFFFFF) == plain; };
  ASSERT_TRUE(waitUntil([&] { return !shownPlain(); }, 3000)) << "the overlay dims outside the selection";
  // "color" is the eleventh item of the default dock.
  click(QPoint(kDockFirstItemLeft + 10 * 56 + 28, from.y() + 150 + 24 + 8 + 31), 1);
  const bool opened = waitUntil(shownPlain, 5000);
  saveShot(grabDesktop(), QRect(0, 0, 3200, 1200), "capture-color-picker-over-overlay.png");
  ASSERT_TRUE(opened) << "the picker did not open\n" << program.log().toStdString();
  xdotool({"key", "Escape"});
  ASSERT_TRUE(waitUntil([&] { return !shownPlain(); }, 5000)) << "Escape did not return to the overlay";
  EXPECT_TRUE(overlayShown(process->processId()));
  xdotool({"key", "Return"});
  QImage copied;
  ASSERT_TRUE(waitUntil([&] { return !(copied = clipboardPng()).isNull(); }, 5000)) << program.log().toStdString();
  ASSERT_EQ(copied.size(), QSize(220, 150)) << "the overlay kept its selection";
  ASSERT_TRUE(waitUntil([&] { return !overlayShown(process->processId()); }, 5000));
}

}  // namespace
}  // namespace app
