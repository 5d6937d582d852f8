#include "app/main/testing/app_program_fixture.h"

#include <QRegularExpression>

#include <map>

#include "common/crypto.h"
#include "common/json.h"
#include "platform/system/desktop_grab.h"

namespace app {

QString run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(10000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

void xdotool(const QStringList& arguments) { run(QStringLiteral("xdotool"), arguments); }

void writeExtraModelManifests(const QString& path, const std::vector<ExtraModelFiles>& models) {
  common::Json list = common::Json::array();
  for (const ExtraModelFiles& model : models) {
    common::Json files = common::Json::array();
    for (const QString& name : QDir(model.folder).entryList(QDir::Files, QDir::Name)) {
      QFile file(QDir(model.folder).filePath(name));
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QByteArray bytes = file.readAll();
      files.push_back({{"path", name.toStdString()},
                       {"size", bytes.size()},
                       {"sha256", common::sha256Hex(bytes).toStdString()},
                       {"url", (model.baseUrl + QLatin1Char('/') + name).toStdString()}});
    }
    common::Json entry = {{"id", model.id.toStdString()},
                          {"group", model.group.toStdString()},
                          {"version", "5f0c3a1e9b7d2c4a6e8f0b1d3c5e7a9b2d4f6a8c"},
                          {"title", ("本地 " + model.id).toStdString()},
                          {"files", files}};
    if (!model.basedOn.isEmpty()) entry["basedOn"] = model.basedOn.toStdString();
    list.push_back(std::move(entry));
  }
  QFile out(path);
  if (out.open(QIODevice::WriteOnly)) out.write(QByteArray::fromStdString(common::Json{{"models", list}}.dump(2)));
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < timeoutMs) {
    if (done()) return true;
    QThread::msleep(50);
  }
  return done();
}

QStringList visibleWindowIds(qint64 pid) {
  return run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)}).split('\n', Qt::SkipEmptyParts);
}

QRect geometry(const QString& windowId) {
  const QString shell = run("xdotool", {"getwindowgeometry", "--shell", windowId});
  static const QRegularExpression field("(X|Y|WIDTH|HEIGHT)=(-?\\d+)");
  std::map<QString, int> v;
  for (auto m = field.globalMatch(shell); m.hasNext();) {
    const auto match = m.next();
    v[match.captured(1)] = match.captured(2).toInt();
  }
  return QRect(v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]);
}

bool hasKeyboardFocus(qint64 pid) {
  const QString focused = run("xdotool", {"getwindowfocus", "-f"}).trimmed();
  return !focused.isEmpty() &&
         run("xdotool", {"search", "--pid", QString::number(pid)}).split('\n', Qt::SkipEmptyParts).contains(focused);
}

// The visible top-level window of a process that is main-window sized (480 x 780).
std::optional<QRect> mainWindow(qint64 pid) {
  const QStringList ids = visibleWindowIds(pid);
  for (const QString& id : ids) {
    const QRect r = geometry(id);
    if (r.width() >= 400 && r.width() <= 560 && r.height() >= 700) return r;
  }
  return std::nullopt;
}

std::optional<QRect> toolGroupWindow(qint64 pid, QSize minimum) {
  const QStringList ids = visibleWindowIds(pid);
  for (const QString& id : ids) {
    const QRect r = geometry(id);
    if (r.size() != QSize(3200, 1200) && r.size() != QSize(480, 780) && r.width() >= minimum.width() &&
        r.height() >= minimum.height())
      return r;
  }
  return std::nullopt;
}

std::optional<QPoint> trayIcon() {
  static const QRegularExpression icon(
      "\"tolvane_app\": \\(\"tolvane_app\" \"tolvane_app\"\\)\\s+(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)");
  for (auto m = icon.globalMatch(run("xwininfo", {"-root", "-tree"})); m.hasNext();) {
    const auto match = m.next();
    const int w = match.captured(1).toInt(), h = match.captured(2).toInt();
    // The tray is 24 px high; the screenshot bubble, also a small window of the program, is 52 or more.
    if (w <= 32 && h <= 32) return QPoint(match.captured(3).toInt() + w / 2, match.captured(4).toInt() + h / 2);
  }
  return std::nullopt;
}

QImage grabDesktop() {
  const common::Expected<platform::system::DesktopImage> desktop = platform::system::DesktopGrab::grab();
  if (!desktop) return {};
  return QImage(reinterpret_cast<const uchar*>(desktop->bgra.constData()), desktop->bounds.width(),
                desktop->bounds.height(), QImage::Format_RGB32)
      .copy();
}

QImage settledDesktop(const QRect& area, const QImage& before, int timeoutMs) {
  QImage last;
  QImage shot;
  waitUntil([&] {
    shot = grabDesktop();
    const QImage now = shot.copy(area);
    const bool same = !last.isNull() && now == last;
    last = now;
    return same && (before.isNull() || now != before.copy(area));
  }, timeoutMs);
  return shot;
}

void saveShot(const QImage& image, const QRect& area, const QString& name) {
  image.copy(area).save(qEnvironmentVariable("TOLVANE_BIN_DIR") + "/../" + name);
}

// The bounding box of pixels of one colour inside an area.
QRect boxOf(const QImage& image, const QRect& area, QRgb color) {
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

void click(const QPoint& at, int button) {
  xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
  QThread::msleep(150);
  xdotool({"click", QString::number(button)});
}

void dragSelection(QPoint from, QPoint to) {
  xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())});
  xdotool({"mousedown", "1"});
  for (int i = 1; i <= 4; ++i) {
    const QPoint at = from + (to - from) * i / 4;
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
    QThread::msleep(30);
  }
  xdotool({"mouseup", "1"});
  QThread::msleep(200);
}

QImage hoverAndSettle(const QPoint& at, const QRect& area) {
  xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
  QThread::msleep(150);  // pointer pacing, as in click(): the motion reaches the program first
  return settledDesktop(area);
}

QImage clickAndSettle(const QPoint& at, const QRect& area, int button) {
  const QImage hovered = hoverAndSettle(at, area);
  xdotool({"click", QString::number(button)});
  return settledDesktop(area, hovered);
}

bool typeIntoDialog(const QString& dialogId, const QString& text) {
  // Keys typed before the dialog holds the keyboard are lost.
  xdotool({"windowactivate", "--sync", dialogId});
  if (!waitUntil([&] { return run("xdotool", {"getwindowfocus", "-f"}).trimmed() == dialogId; }, 5000)) return false;
  const auto shown = [&] { return run("xwininfo", {"-id", dialogId}).contains("IsViewable"); };
  for (int attempt = 0; attempt < 3; ++attempt) {
    xdotool({"key", "ctrl+a"});
    xdotool({"type", "--delay", "10", text});
    settledDesktop(geometry(dialogId));  // the text is drawn in its field
    xdotool({"key", "Return"});
    if (waitUntil([&] { return !shown(); }, 4000)) return true;
  }
  return false;
}

bool waitUntilShown(const QImage& image, const QRect& area) {
  const QImage expected = image.convertToFormat(QImage::Format_RGB32);
  return waitUntil([&] {
    QCoreApplication::processEvents();
    return grabDesktop().copy(area) == expected;
  }, 5000);
}


std::optional<QRect> BubbleProgramTest::bubble(qint64 pid) {
  for (const QString& id : visibleWindowIds(pid)) {
    const QRect r = geometry(id);
    if (r.height() >= 48 && r.height() <= 80 && r.width() >= 48 && r.width() <= 600) return r;
  }
  return std::nullopt;
}

std::optional<QRect> BubbleProgramTest::settledBubble(qint64 pid) {
  // Its start-up placement moves it once it is up: it counts once it stayed put for 300 ms.
  return settled([&] { return bubble(pid); }, 8000, 7);
}

std::optional<QRect> BubbleProgramTest::hoverBubble(qint64 pid, const QRect& collapsed) {
  xdotool({"mousemove", QString::number(collapsed.center().x()), QString::number(collapsed.center().y())});
  // After the 160 ms hover delay the window widens for the panel, then it stays put.
  const std::optional<QRect> expanded = settled([&]() -> std::optional<QRect> {
    const std::optional<QRect> now = bubble(pid);
    return now && now->width() > collapsed.width() ? now : std::nullopt;
  }, 5000);
  return expanded ? expanded : bubble(pid);
}

}  // namespace app
