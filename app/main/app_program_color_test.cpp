// The colour picker of the real program, opened from the capture overlay's dock: clicks on a
// picture of known pixels become cards of the palette tab and colour records of the history.
#include "app/main/app_program_fixture.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>


#include "common/json.h"

namespace app {
namespace {

QString hexOf(QRgb rgb) { return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper(); }

class ColorProgramTest : public CaptureProgramTest {
 protected:
  // The capture overlay with a selection on the picture, then the dock's "color" item, the
  // eleventh of the default dock, 24 under the selection.
  bool openPickerFromDock(qint64 pid) {
    if (!startCapture(pid)) return false;
    const QPoint from = kPicture.topLeft() + QPoint(40, 30);
    dragSelection(from, from + QPoint(220, 150));
    const QPoint outside = kPicture.topLeft() + kPlainPoint;
    const QRgb plain = KnownPicture::pixelAt(kPlainPoint.x(), kPlainPoint.y()) & 0xFFFFFF;
    auto shownPlain = [&] { return (grabDesktop().pixel(outside) & 0xFFFFFF) == plain; };
    if (!waitUntil([&] { return !shownPlain(); }, 3000)) return false;
    click(QPoint(1080 + 8 + 10 * 56 + 28, from.y() + 150 + 24 + 8 + 31), 1);
    return waitUntil(shownPlain, 5000);
  }
  struct PaletteWindow {
    QString id;
    QRect frame;
    // The window's own pixels: the desktop grab of the test display shows the capture surface
    // where this window lies above it while a capture runs.
    QImage grab() const { return QGuiApplication::primaryScreen()->grabWindow(id.toULongLong()).toImage(); }
  };
  // The palette's tool-group window: a visible window of the process that is neither the overlay
  // nor a small one.
  static std::optional<PaletteWindow> paletteWindow(qint64 pid) {
    const QStringList ids =
        run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)}).split('\n', Qt::SkipEmptyParts);
    for (const QString& id : ids) {
      const QRect r = geometry(id);
      if (r.size() != QSize(3200, 1200) && r.width() >= 240 && r.height() >= 200) return PaletteWindow{id, r};
    }
    return std::nullopt;
  }
  static QString shotPath(const QString& name) { return qEnvironmentVariable("TOLVANE_BIN_DIR") + "/../" + name; }
  static QStringList recordIdsOf(const common::Json& stored) {
    QStringList ids;
    for (const auto& [id, entry] : stored.items())
      if (entry["history"]["recordId"].is_string())
        ids << QString::fromStdString(entry["history"]["recordId"].get<std::string>());
    return ids;
  }
  QStringList revisions() {
    const QString database = program.path("data/tolvane/Tolvane/history/history.db");
    return run("sqlite3", {database, "SELECT content_revision FROM history_records WHERE kind = 'color' ORDER BY created_at, rowid"})
        .split('\n', Qt::SkipEmptyParts);
  }
  // The colour records of the history, oldest first: "title|colorsJson" per row.
  QStringList colorRecords() {
    const QString database = program.path("data/tolvane/Tolvane/history/history.db");
    return run("sqlite3", {database, "SELECT title || '|' || colors_json FROM history_records WHERE kind = 'color' "
                                     "ORDER BY created_at, rowid"})
        .split('\n', Qt::SkipEmptyParts);
  }
  // "colorPicker.historyRecords" as the palette stores it: sample id -> {"key", "history"}.
  common::Json storedRecords() {
    const std::optional<QString> text = program.preference(QStringLiteral("colorPicker.historyRecords"));
    if (!text) return common::Json::object();
    std::optional<common::Json> parsed = common::parseJson(text->toStdString());
    return parsed && parsed->is_object() ? *parsed : common::Json::object();
  }

  static constexpr QPoint kPlainPoint{450, 350};
  // The palette's name in its header, inside the window.
  static constexpr QPoint kNameInWindow{48, 79};
  // Three points of the picture with three different colours, away from where windows come up.
  static constexpr QPoint kPicks[3] = {{30, 260}, {120, 330}, {230, 380}};
};

TEST_F(ColorProgramTest, ThreePicksFromTheDockGiveThreeCardsAndRecordsAndARenameUpdatesThem) {
  QProcess* process = startWithPicture();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  const qint64 pid = process->processId();
  ASSERT_TRUE(openPickerFromDock(pid)) << "the picker did not open\n" << program.log().toStdString();
  std::optional<PaletteWindow> palette;
  ASSERT_TRUE(waitUntil([&] { return (palette = paletteWindow(pid)).has_value(); }, 5000))
      << "the palette window did not come up\n" << program.log().toStdString();
  QThread::msleep(400);
  EXPECT_TRUE(hasKeyboardFocus(pid)) << "the palette window took the keyboard from the picker";

  QStringList hexes;
  for (const QPoint& p : kPicks) {
    hexes << hexOf(KnownPicture::pixelAt(p.x(), p.y()));
    const qsizetype before = colorRecords().size();
    click(kPicture.topLeft() + p, 1);
    EXPECT_TRUE(waitUntil([&] { return colorRecords().size() > before; }, 5000))
        << "no record for the pick at " << p.x() << "," << p.y() << "\n" << program.log().toStdString();
  }
  // The loupe card follows the pointer over the frozen picture and names the pixel under it.
  const QPoint hover(150, 300);
  xdotool({"mousemove", QString::number(kPicture.left() + hover.x()), QString::number(kPicture.top() + hover.y())});
  QThread::msleep(400);
  const QImage picking = grabDesktop();
  saveShot(picking, kPicture.adjusted(-40, -40, 240, 40), "color-program-picker.png");
  // The card's swatch and the loupe's blocks: far more pixels of that colour than the picture has.
  EXPECT_GT(countOf(picking, kPicture.adjusted(-40, -40, 240, 40), KnownPicture::pixelAt(hover.x(), hover.y())), 200)
      << "no loupe card for the pixel under the pointer";
  const QImage cards = palette->grab();
  cards.save(shotPath("color-program-palette-cards.png"));
  for (const QString& hex : hexes) {
    EXPECT_GT(countOf(cards, cards.rect(), QColor(hex).rgb()), 4000) << "no card of " << hex.toStdString();
  }
  EXPECT_TRUE(hasKeyboardFocus(pid)) << "the palette window took the keyboard from the picker";

  // Escape returns to the overlay, a second one ends the capture; the palette stays.
  xdotool({"key", "Escape"});
  const QPoint outside = kPicture.topLeft() + kPlainPoint;
  const QRgb plain = KnownPicture::pixelAt(kPlainPoint.x(), kPlainPoint.y()) & 0xFFFFFF;
  EXPECT_TRUE(waitUntil([&] { return (grabDesktop().pixel(outside) & 0xFFFFFF) != plain; }, 5000))
      << "Escape did not return to the overlay";
  QThread::msleep(300);
  xdotool({"key", "Escape"});
  ASSERT_TRUE(waitUntil([&] { return !overlayShown(pid); }, 5000)) << "the overlay stayed up";
  ASSERT_TRUE(waitUntil([&] { return (palette = paletteWindow(pid)).has_value(); }, 3000))
      << "the palette window went with the capture";

  const QStringList records = colorRecords();
  ASSERT_EQ(records.size(), 3) << records.join('\n').toStdString();
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(records[i].startsWith(QStringLiteral("未命名色卡 · ") + hexes[i] + "|")) << records[i].toStdString();
    EXPECT_TRUE(records[i].contains(hexes[i])) << "the record's colour: " << records[i].toStdString();
  }
  const common::Json stored = storedRecords();
  EXPECT_EQ(stored.size(), 3u) << stored.dump();
  QStringList recordIds;
  for (const auto& [id, entry] : stored.items()) {
    ASSERT_TRUE(entry["history"]["recordId"].is_string()) << entry.dump();
    recordIds << QString::fromStdString(entry["history"]["recordId"].get<std::string>());
  }

  // The name in the palette's header becomes a field on a click; Enter keeps the new name, and
  // every colour's record is updated under it.
  click(palette->frame.topLeft() + kNameInWindow, 1);
  QThread::msleep(300);
  xdotool({"key", "ctrl+a"});
  xdotool({"type", "--delay", "30", "Brand"});
  xdotool({"key", "Return"});
  EXPECT_TRUE(waitUntil([&] { return colorRecords().filter(QStringLiteral("Brand · ")).size() == 3; }, 5000))
      << colorRecords().join('\n').toStdString() << "\n" << program.log().toStdString();
  const QStringList renamed = colorRecords();
  EXPECT_EQ(renamed.size(), 3) << "a rename updates, it does not copy";
  for (int i = 0; i < renamed.size() && i < 3; ++i) {
    EXPECT_TRUE(renamed[i].startsWith(QStringLiteral("Brand · ") + hexes[i] + "|")) << renamed[i].toStdString();
  }
  EXPECT_EQ(recordIdsOf(storedRecords()), recordIds) << "the same records";
  EXPECT_EQ(revisions(), (QStringList{"2", "2", "2"}));
  palette->grab().save(shotPath("color-program-palette-renamed.png"));
}

}  // namespace
}  // namespace app
