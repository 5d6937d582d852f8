// The real host program with this module, staged in private folders and driven under the test
// display with xdotool: the fixtures every whole-program test shares.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/theme/app_theme_resolver.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {

// The left edge of the capture dock's first item: the dock (1040 wide, its row 8 inside) is
// centred on the left monitor (1920 wide) of the test display, which holds every selection.
inline constexpr int kDockFirstItemLeft = (1920 - 1040) / 2 + 8;

QString run(const QString& program, const QStringList& arguments);
void xdotool(const QStringList& arguments);
bool waitUntil(const std::function<bool()>& done, int timeoutMs);
// The X ids of the visible windows of a process.
QStringList visibleWindowIds(qint64 pid);
// A window's frame on screen, by its X id.
QRect geometry(const QString& windowId);
bool hasKeyboardFocus(qint64 pid);
// The visible top-level window of a process that is main-window sized (480 x 780).
std::optional<QRect> mainWindow(qint64 pid);
// A visible window of a process other than the overlay (3200 x 1200) and the main window (480 x 780),
// at least `minimum` large: a tool-group window.
std::optional<QRect> toolGroupWindow(qint64 pid, QSize minimum);
std::optional<QPoint> trayIcon();
QImage grabDesktop();
// A grab of the desktop once an area stopped changing between two grabs (slides, fades); with
// `before`, once it also differs from that (the screen reacted to an input first).
QImage settledDesktop(const QRect& area, const QImage& before = {}, int timeoutMs = 5000);
// Saves a part of a grab beside the build folder, for a person to look at.
void saveShot(const QImage& image, const QRect& area, const QString& name);
// The bounding box of pixels of one colour inside an area.
QRect boxOf(const QImage& image, const QRect& area, QRgb color);
void click(const QPoint& at, int button = 1);
// Drags a selection from `from` to `to` in four steps, as a hand does.
void dragSelection(QPoint from, QPoint to);
// Clicks once `area` stopped changing under the pointer (hover effects), then waits until the
// click's effect is drawn: the area changed and stopped changing again. Gives that grab.
// Moves the pointer, then gives the grab once `area` stopped changing (hover effects).
QImage hoverAndSettle(const QPoint& at, const QRect& area);
QImage clickAndSettle(const QPoint& at, const QRect& area, int button = 1);
// Activates a dialog, types `text` over its focused field and accepts it with Return, again until
// the dialog goes: under load a dialog that holds the keyboard may still drop the first keys.
bool typeIntoDialog(const QString& dialogId, const QString& text);
// Waits until the desktop shows `image` at `area`, pixel for pixel.
bool waitUntilShown(const QImage& image, const QRect& area);

// One model of the program's extra manifests file: every file of `folder`, with its size, SHA-256
// and an address under `baseUrl`. `basedOn` names the catalog model a translation model runs like.
struct ExtraModelFiles {
  QString id;
  QString group;
  QString folder;
  QString baseUrl;
  QString basedOn;
};
// Writes the file TOLVANE_EXTRA_MODEL_MANIFESTS names; its translation models carry a fixed commit.
void writeExtraModelManifests(const QString& path, const std::vector<ExtraModelFiles>& models);

// A copy of tolvane_app beside this build's module, with private runtime, config and data folders.
class StagedProgram {
 public:
  StagedProgram() {
    const QString bin = qEnvironmentVariable("TOLVANE_BIN_DIR");
    QDir root(dir_.path());
    for (const char* folder : {"app/data", "runtime", "config", "data"}) root.mkpath(folder);
    QFile::setPermissions(dir_.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ready_ = QFile::copy(bin + "/tolvane_app", dir_.filePath("app/tolvane_app")) &&
             QFile::link(bin + "/data/app.so", dir_.filePath("app/data/app.so")) &&
             QFile::link(bin + "/data/inference_host.so", dir_.filePath("app/data/inference_host.so"));
  }
  ~StagedProgram() {
    for (auto& p : processes_) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(3000);
      }
    }
  }
  bool ready() const { return ready_; }
  QString path(const QString& name) const { return dir_.filePath(name); }

  // `outputFile`: standard output there instead of this test's, for runs whose children outlive them.
  QProcess* start(const QStringList& arguments = {}, const QString& workingDirectory = {}, const QString& outputFile = {}) {
    auto process = std::make_unique<QProcess>();
    if (!workingDirectory.isEmpty()) process->setWorkingDirectory(workingDirectory);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", path("runtime"));
    env.insert("XDG_CONFIG_HOME", path("config"));
    env.insert("XDG_DATA_HOME", path("data"));
    env.insert("TOLVANE_TEST_INSTANCE", "1");
    env.remove("QT_QPA_PLATFORM");
    process->setProcessEnvironment(env);
    // The app module's log lines are the only trace of what it did with a host event.
    process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    process->setStandardErrorFile(path("app.log"), QIODevice::Append);
    if (!outputFile.isEmpty()) {
      process->setProcessChannelMode(QProcess::SeparateChannels);
      process->setStandardOutputFile(outputFile);
    }
    process->start(path("app/tolvane_app"), arguments);
    if (!process->waitForStarted(5000)) return nullptr;
    processes_.push_back(std::move(process));
    return processes_.back().get();
  }
  QString trace() const {
    QFile file(path("runtime/tolvane/tmp/tolvane-native-trace.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  QString log() const {
    QFile file(path("app.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  // Reads a preference the way the app stores it.
  std::optional<QString> preference(const QString& key) const {
    platform::PreferenceStore store(path("data/tolvane/preferences.json"));
    Prefs prefs([&] { return &store; });
    return common::waitForTask(prefs.getString(key));
  }
  void setBoolPreference(const QString& key, bool value) {
    QDir().mkpath(path("data/tolvane"));
    platform::PreferenceStore store(path("data/tolvane/preferences.json"));
    Prefs prefs([&] { return &store; });
    ASSERT_TRUE(common::waitForTask(prefs.setBool(key, value)));
  }
  // Seeds a preference the way the app stores it.
  void setPreference(const QString& key, const QString& value) {
    QDir().mkpath(path("data/tolvane"));
    platform::PreferenceStore store(path("data/tolvane/preferences.json"));
    Prefs prefs([&] { return &store; });
    ASSERT_TRUE(common::waitForTask(prefs.setString(key, value)));
  }

 private:
  QTemporaryDir dir_;
  bool ready_ = false;
  std::vector<std::unique_ptr<QProcess>> processes_;
};

struct Look {
  AppTheme theme;
  const AppColorsScheme& colors() const { return appColors(theme); }
};

// The look of a theme mode with the default palette under a light desktop.
inline Look look(AppThemeMode mode, std::optional<QString> themeId = std::nullopt) {
  return {AppThemeResolver::resolve(AppDarkPalette::blue, mode, PlatformBrightness::light, std::move(themeId))};
}


class AppProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(program.ready()); }

  // Starts the program, waits for its tray icon, then asks for the settings as a second start does.
  QProcess* startAndShowSettings() {
    QProcess* process = program.start();
    if (!process) return nullptr;
    if (!waitUntil([&] { return program.trace().contains(" add=1 ") && trayIcon(); }, 10000)) return nullptr;
    EXPECT_FALSE(mainWindow(process->processId())) << "the main window must start hidden";
    return showMainWindow(process) ? process : nullptr;
  }
  // Brings the main window up as a second start does; its frame once its page has faded in.
  std::optional<QRect> showMainWindow(QProcess* process) {
    QProcess second;
    second.setProcessEnvironment(process->processEnvironment());
    second.start(program.path("app/tolvane_app"), {});
    second.waitForFinished(10000);
    EXPECT_EQ(second.exitCode(), 0);
    std::optional<QRect> window;
    if (!waitUntil([&] { return (window = mainWindow(process->processId())).has_value(); }, 5000)) return std::nullopt;
    settledDesktop(*window);
    return window;
  }
  // The close button's centre: the title bar's right-most 40 x 40 square.
  static QPoint closeButton(const QRect& window) { return {window.right() - 20, window.top() + 20}; }
  // Clicks the close button and grabs the desktop once the dialog is up.
  static QImage openCloseDialog(const QRect& window, const QString& shotName) {
    const QImage before = grabDesktop();
    click(closeButton(window));
    const QImage shot = settledDesktop(window, before);
    saveShot(shot, window, shotName);
    return shot;
  }

  void checkShell(const QImage& shot, const QRect& window, const Look& look) {
    // Page background under the title bar and at the bottom; the title bar is transparent over it.
    EXPECT_EQ(shot.pixel(window.left() + 5, window.top() + 120) & 0xFFFFFF, look.colors().bg.page & 0xFFFFFF);
    EXPECT_EQ(shot.pixel(window.center().x(), window.bottom() - 5) & 0xFFFFFF, look.colors().bg.page & 0xFFFFFF);
    EXPECT_EQ(shot.pixel(window.left() + 200, window.top() + 3) & 0xFFFFFF, look.colors().bg.page & 0xFFFFFF);
    // Title text ink in the bar.
    // Title text in strong contrast with the page (text.primary on bg.page).
    const int page = qGray(look.colors().bg.page);
    int ink = 0;
    for (int y = window.top() + 10; y < window.top() + 30; ++y) {
      for (int x = window.left() + 36; x < window.left() + 116; ++x) ink += std::abs(qGray(shot.pixel(x, y)) - page) > 120;
    }
    EXPECT_GT(ink, 40) << "the title is missing or does not stand out from the page";
  }

  // A grab taken once the window's pixels stopped changing (page transitions slide and fade).
  static QImage settledShot(const QRect& window) { return settledDesktop(window); }
  static int countOf(const QImage& shot, const QRect& area, QRgb color) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) count += (shot.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
    }
    return count;
  }
  // The first row of an area whose pixel in column x has the colour.
  static std::optional<int> firstRowOf(const QImage& shot, int x, const QRect& area, QRgb color) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
      if ((shot.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) return y;
    }
    return std::nullopt;
  }
  // A visible window of the process other than the main window (a dialog), by its X id.
  static std::optional<QString> otherWindowId(qint64 pid, const QRect& main) {
    const QStringList ids = visibleWindowIds(pid);
    for (const QString& id : ids) {
      const QRect r = geometry(id);
      if (r != main && r.width() >= 200 && r.height() >= 150) return id;
    }
    return std::nullopt;
  }
  static std::optional<QRect> otherWindow(qint64 pid, const QRect& main) {
    const std::optional<QString> id = otherWindowId(pid, main);
    return id ? std::optional(geometry(*id)) : std::nullopt;
  }

  // A settings menu row's centre: rows are 56 px tall with a 1 px divider, in a card starting
  // below the title bar; the card's top is found by its colour.
  static std::optional<QPoint> menuTile(const QRect& window, const Look& look, int index) {
    const QImage shot = grabDesktop();
    const int x = window.left() + 24;
    const auto isCard = [&](int y) { return (shot.pixel(x, y) & 0xFFFFFF) == (look.colors().bg.card & 0xFFFFFF); };
    const int limit = window.top() + 400;
    int y = window.top() + 40;
    while (y < limit && !isCard(y)) ++y;
    int end = y;
    while (end < limit && isCard(end)) ++end;
    // The signed-out account card (106 high) comes first when the account is offered.
    if (end - y >= 100 && end - y <= 106) {
      y = end;
      while (y < limit && !isCard(y)) ++y;
    }
    if (y >= limit) return std::nullopt;
    return QPoint(window.center().x(), y + index * 57 + 28);
  }
  // The first shortcut recorder box on screen: its top is the first row holding a run of its fill
  // as wide as the box with the card on both sides (the fill can be the page's colour, and dividers
  // run across the whole row); the key caps sit in its middle, so its height is measured down its
  // left edge.
  static std::optional<QRect> firstRecorder(const QImage& shot, const QRect& window, const Look& look) {
    const QRgb fill = look.colors().bg.muted & 0xFFFFFF;
    const auto isFill = [&](int x, int y) { return (shot.pixel(x, y) & 0xFFFFFF) == fill; };
    const auto isCard = [&](int x, int y) {
      return (shot.pixel(x, y) & 0xFFFFFF) == (look.colors().bg.card & 0xFFFFFF);
    };
    for (int y = window.top() + 40; y < window.bottom(); ++y) {
      for (int x = window.left(), start = -1; x <= window.right() + 1; ++x) {
        const bool in = x <= window.right() && isFill(x, y);
        if (in && start < 0) start = x;
        if (in || start < 0) continue;
        if (x - start >= 150 && x - start <= 176 && isCard(start - 4, y) && isCard(x + 3, y)) {
          int bottom = y;
          while (bottom + 1 < window.bottom() && isFill(start + 2, bottom + 1)) ++bottom;
          if (bottom - y >= 20) return QRect(QPoint(start, y), QPoint(x - 1, bottom));
        }
        start = -1;
      }
    }
    return std::nullopt;
  }
  // Polls until a located thing stays put over `polls` grabs in a row (page transitions slide).
  template <typename Find>
  static auto settled(Find find, int timeoutMs, int polls = 2) -> decltype(find()) {
    decltype(find()) last;
    decltype(find()) found;
    int same = 0;
    waitUntil([&] {
      found = find();
      same = found && last && *found == *last ? same + 1 : 0;
      last = found;
      return same + 1 >= polls;
    }, timeoutMs);
    return same + 1 >= polls ? found : decltype(find())();
  }

  StagedProgram program;
};

// A window of known pixels: bands of colour with a fine pattern, so an offset of one pixel shows.
class KnownPicture : public QRasterWindow {
 public:
  static QRgb pixelAt(int x, int y) { return qRgb((x * 7) % 256, (y * 5) % 256, ((x + y) / 8 % 2) ? 200 : 40); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QImage image(width(), height(), QImage::Format_RGB32);
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < width(); ++x) image.setPixel(x, y, pixelAt(x, y));
    QPainter(this).drawImage(0, 0, image);
  }
};

// A frameless window showing a prepared picture (rendered text lines, for OCR).
class TextPicture : public QRasterWindow {
 public:
  explicit TextPicture(QImage image) : image_(std::move(image)) {}
  const QImage& image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, image_); }

 private:
  QImage image_;
};

class CaptureProgramTest : public AppProgramTest {
 protected:
  // Starts the program (its main window stays hidden) and shows the picture on the left monitor.
  // Starts the program and waits until its tray icon is up and its hotkey registered.
  QProcess* startProgram() {
    const qsizetype registered = program.trace().count(" method=registerGlobalHotkey\n");
    QProcess* process = program.start();
    if (!process) return nullptr;
    // The background OCR's start (or its refusal) comes after the hotkey's capture is installed.
    const qsizetype started = program.log().count("[ocr] background OCR ");
    if (!waitUntil([&] {
          return program.trace().count(" method=registerGlobalHotkey\n") > registered && trayIcon() &&
                 program.log().count("[ocr] background OCR ") > started;
        }, 20000))
      return nullptr;
    return process;
  }
  QProcess* startWithPicture() {
    QProcess* process = startProgram();
    if (!process) return nullptr;
    if (picture.isVisible()) return process;
    picture.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    picture.setGeometry(kPicture);
    picture.show();
    if (!QTest::qWaitForWindowExposed(&picture)) return nullptr;
    // On screen once its corner pixels are the picture's.
    const QPoint corner = kPicture.topLeft() + QPoint(3, 3);
    if (!waitUntil([&] {
          QCoreApplication::processEvents();
          return grabDesktop().pixel(corner) == KnownPicture::pixelAt(3, 3);
        }, 5000))
      return nullptr;
    return process;
  }
  // The overlay: a visible window of the process as large as the virtual desktop.
  static bool overlayShown(qint64 pid) {
    const QStringList ids = visibleWindowIds(pid);
    for (const QString& id : ids)
      if (geometry(id).size() == QSize(3200, 1200)) return true;
    return false;
  }
  bool startCapture(qint64 pid) {
    const qsizetype before = program.log().count("[capture] presented: ");
    xdotool({"key", "ctrl+0"});
    const bool shown = waitUntil([&] {
      return program.log().count("[capture] presented: ") > before && overlayShown(pid) && hasKeyboardFocus(pid);
    }, 5000);
    // Qt takes the window manager's focus change a moment later; keys before that are lost.
    QThread::msleep(250);
    return shown;
  }
  static QImage clipboardPng() {
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
    xclip.waitForFinished(5000);
    return QImage::fromData(xclip.readAllStandardOutput(), "PNG");
  }
  int historyRecords() {
    const QString database = program.path("data/tolvane/Tolvane/history/history.db");
    return run("sqlite3", {database, "SELECT COUNT(*) FROM history_records"}).trimmed().toInt();
  }

  static constexpr QRect kPicture{300, 200, 500, 400};
  KnownPicture picture;
};

// The screenshot bubble over the real capture controller.
class BubbleProgramTest : public CaptureProgramTest {
 protected:
  // The bubble: a visible window of the process no larger than its expanded panel's height.
  static std::optional<QRect> bubble(qint64 pid);
  // The bubble once it has come up and stayed put.
  static std::optional<QRect> settledBubble(qint64 pid);
  // Hovers the bubble and returns its frame with the action panel open.
  static std::optional<QRect> hoverBubble(qint64 pid, const QRect& collapsed);
};

}  // namespace app
