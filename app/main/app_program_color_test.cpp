// The colour picker of the real program, opened from the capture overlay's dock: clicks on a
// picture of known pixels become cards of the palette tab and colour records of the history.
#include "app/main/testing/app_program_fixture.h"

#include <QGuiApplication>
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
    // The colour rail shows while the pointer is inside the selection.
    xdotool({"mousemove", QString::number(from.x() + 110), QString::number(from.y() + 75)});
    QImage overlay;
    waitUntil([&] { return countOf(overlay = grabDesktop(), kRail, KnownPicture::pixelAt(150, 105)) > 50; }, 5000);
    saveShot(overlay, kRail, "color-program-overlay-rail.png");
    EXPECT_GT(countOf(overlay, kRail, KnownPicture::pixelAt(150, 105)), 50) << "the rail does not show the pixel";
    click(QPoint(kDockFirstItemLeft + 10 * 56 + 28, from.y() + 150 + 24 + 8 + 31), 1);
    return waitUntil(shownPlain, 5000);
  }
  struct ProgramWindow {
    QString id;
    QRect frame;
    // The window's own pixels: while a capture runs the capture surface lies above it.
    QImage grab() const { return QGuiApplication::primaryScreen()->grabWindow(id.toULongLong()).toImage(); }
  };
  // The palette's tool-group window: the only large visible window of the process besides the
  // overlay.
  static std::optional<ProgramWindow> paletteWindow(qint64 pid) { return otherWindowThan(pid, QString()); }
  // Clicks the points of the picture on the open picker, each adding one colour record; gives
  // their HEX forms.
  QStringList pick(const std::vector<QPoint>& points) {
    QStringList hexes;
    for (const QPoint& p : points) {
      hexes << hexOf(KnownPicture::pixelAt(p.x(), p.y()));
      const qsizetype before = colorRecords().size();
      click(kPicture.topLeft() + p, 1);
      EXPECT_TRUE(waitUntil([&] { return colorRecords().size() > before; }, 5000))
          << "no record for the pick at " << p.x() << "," << p.y() << "\n" << program.log().toStdString();
    }
    return hexes;
  }
  // Escape returns to the overlay, a second one ends the capture.
  bool leavePickerAndCapture(qint64 pid) {
    xdotool({"key", "Escape"});
    const QPoint outside = kPicture.topLeft() + kPlainPoint;
    const QRgb plain = KnownPicture::pixelAt(kPlainPoint.x(), kPlainPoint.y()) & 0xFFFFFF;
    const bool backOnOverlay = waitUntil([&] { return (grabDesktop().pixel(outside) & 0xFFFFFF) != plain; }, 5000);
    EXPECT_TRUE(backOnOverlay) << "Escape did not return to the overlay";
    settledDesktop(kPicture);
    xdotool({"key", "Escape"});
    return backOnOverlay && waitUntil([&] { return !overlayShown(pid); }, 5000);
  }
  // Brings up the palette window (a pick from the dock, left with Escape), then starts a pick with
  // its sampling button; gives the palette's window as it was, once the picker is presented
  // without it.
  std::optional<ProgramWindow> startPickFromPalette(qint64 pid) {
    if (!openPickerFromDock(pid) || !leavePickerAndCapture(pid)) return std::nullopt;
    std::optional<ProgramWindow> palette;
    if (!waitUntil([&] { return (palette = paletteWindow(pid)).has_value(); }, 5000)) return std::nullopt;
    const qsizetype before = program.log().count("[capture] presented: ");
    settledShot(palette->frame);  // the window has come up and drawn its actions
    click(palette->frame.topLeft() + kSampleInWindow, 1);
    EXPECT_TRUE(waitUntil([&] { return program.log().count("[capture] presented: ") > before; }, 5000))
        << "the sampling button started no pick";
    EXPECT_TRUE(waitUntil([&] { return overlayShown(pid) && !paletteWindow(pid); }, 5000))
        << "the palette stayed over the picker";
    if (::testing::Test::HasFailure()) return std::nullopt;
    return palette;
  }
  // A large visible window of the process other than the given one and the overlay.
  static std::optional<ProgramWindow> otherWindowThan(qint64 pid, const QString& except) {
    const QStringList ids = visibleWindowIds(pid);
    for (const QString& id : ids) {
      const QRect r = geometry(id);
      if (id != except && r.size() != QSize(3200, 1200) && r.width() >= 240 && r.height() >= 200)
        return ProgramWindow{id, r};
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
  // The colour rail: at the overlay's right edge, centred vertically.
  static constexpr QRect kRail{2960, 500, 240, 200};
  // The palette's name in its header, inside the window.
  static constexpr QPoint kNameInWindow{48, 79};
  // The save button of the palette's action bar, inside the window.
  static constexpr QPoint kSaveInWindow{423, 22};
  // The sampling button, two 34 px buttons left of the save button.
  static constexpr QPoint kSampleInWindow{355, 22};
  // Four points of the picture with four different colours, away from where windows come up.
  static constexpr QPoint kPicks[4] = {{30, 260}, {120, 330}, {230, 380}, {330, 120}};
  // The centre of a card's swatch inside the window: three columns of 152 wide cards, 10 apart.
  static QPoint swatchInWindow(int index) { return {14 + index % 3 * 162 + 70, 102 + index / 3 * 156 + 40}; }
};

TEST_F(ColorProgramTest, ThreePicksFromTheDockGiveThreeCardsAndRecordsAndARenameUpdatesThem) {
  program.setPreference("settings.themeMode", "light");
  QProcess* process = startWithPicture();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  const qint64 pid = process->processId();
  ASSERT_TRUE(openPickerFromDock(pid)) << "the picker did not open\n" << program.log().toStdString();

  const QStringList hexes = pick({kPicks[0], kPicks[1], kPicks[2]});
  EXPECT_FALSE(paletteWindow(pid)) << "a tool window came up over the picker";
  // The loupe card follows the pointer over the frozen picture and names the pixel under it.
  const QPoint hover(150, 300);
  xdotool({"mousemove", QString::number(kPicture.left() + hover.x()), QString::number(kPicture.top() + hover.y())});
  const QRect around = kPicture.adjusted(-40, -40, 240, 40);
  QImage picking;
  waitUntil([&] { return countOf(picking = grabDesktop(), around, KnownPicture::pixelAt(hover.x(), hover.y())) > 200; }, 5000);
  saveShot(picking, kPicture.adjusted(-40, -40, 240, 40), "color-program-picker.png");
  // The card's swatch and the loupe's blocks: far more pixels of that colour than the picture has.
  EXPECT_GT(countOf(picking, kPicture.adjusted(-40, -40, 240, 40), KnownPicture::pixelAt(hover.x(), hover.y())), 200)
      << "no loupe card for the pixel under the pointer";
  EXPECT_TRUE(hasKeyboardFocus(pid)) << "the picker lost the keyboard";

  // The palette comes up with the cards once the capture is gone.
  ASSERT_TRUE(leavePickerAndCapture(pid)) << "the overlay stayed up";
  std::optional<ProgramWindow> palette;
  ASSERT_TRUE(waitUntil([&] { return (palette = paletteWindow(pid)).has_value(); }, 5000))
      << "the palette window did not come up after the capture\n" << program.log().toStdString();
  QImage cards;
  const bool allCards = waitUntil([&] {
    cards = palette->grab();
    for (const QString& hex : hexes)
      if (countOf(cards, cards.rect(), QColor(hex).rgb()) <= 4000) return false;
    return true;
  }, 5000);
  cards.save(shotPath("color-program-palette-cards-light.png"));
  EXPECT_TRUE(allCards) << "a card is missing: " << hexes.join(' ').toStdString();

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
  clickAndSettle(palette->frame.topLeft() + kNameInWindow, palette->frame);  // the name became a field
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

// Four picks, then the palette's save button writes the CSS text to the chosen ".CSS" file, and
// a drag of the first card onto the fourth puts it before that one.
TEST_F(ColorProgramTest, ExportToCssAndADragOfTheFirstCardOntoTheFourth) {
  program.setPreference("settings.themeMode", "dark");
  QProcess* process = startWithPicture();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  const qint64 pid = process->processId();
  ASSERT_TRUE(openPickerFromDock(pid)) << "the picker did not open\n" << program.log().toStdString();
  const QStringList hexes = pick({kPicks[0], kPicks[1], kPicks[2], kPicks[3]});
  ASSERT_TRUE(leavePickerAndCapture(pid)) << "the overlay stayed up";
  std::optional<ProgramWindow> palette;
  ASSERT_TRUE(waitUntil([&] { return (palette = paletteWindow(pid)).has_value(); }, 5000));
  const auto order = [&] {
    const QImage shot = palette->grab();
    QStringList seen;
    for (int i = 0; i < 4; ++i) seen << hexOf(shot.pixel(swatchInWindow(i)));
    return seen;
  };
  ASSERT_TRUE(waitUntil([&] { return order() == hexes; }, 3000)) << order().join(' ').toStdString();

  // The save button of the action bar, then the file dialog.
  QTemporaryDir elsewhere;
  const QString target = elsewhere.filePath("brand.CSS");
  click(palette->frame.topLeft() + kSaveInWindow, 1);
  std::optional<ProgramWindow> dialog;
  ASSERT_TRUE(waitUntil([&] {
    const std::optional<ProgramWindow> other = otherWindowThan(pid, palette->id);
    return (dialog = other).has_value();
  }, 5000)) << "no file dialog\n" << program.log().toStdString();
  saveShot(grabDesktop(), dialog->frame.adjusted(-10, -30, 10, 10), "color-program-export-dialog.png");
  ASSERT_TRUE(typeIntoDialog(dialog->id, target)) << "the file dialog stayed open";
  QString written;
  ASSERT_TRUE(waitUntil([&] {
    QFile file(target);
    return file.open(QIODevice::ReadOnly) && !(written = QString::fromUtf8(file.readAll())).isEmpty();
  }, 5000)) << "nothing written\n" << program.log().toStdString();
  EXPECT_EQ(written, QStringLiteral(":root {\n  --tolvane-color-1: %1;\n  --tolvane-color-2: %2;\n"
                                    "  --tolvane-color-3: %3;\n  --tolvane-color-4: %4;\n}\n")
                         .arg(hexes[0], hexes[1], hexes[2], hexes[3]));

  // A real drag with the pointer: card 0 onto card 3, once the dialog is gone.
  ASSERT_TRUE(waitUntil([&] { return !otherWindowThan(pid, palette->id); }, 5000)) << "the file dialog stayed";
  settledShot(palette->frame);
  const QPoint from = palette->frame.topLeft() + swatchInWindow(0);
  const QPoint to = palette->frame.topLeft() + swatchInWindow(3);
  xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())});
  QThread::msleep(150);  // pointer pacing, as in click()
  xdotool({"mousedown", "1"});
  for (int i = 1; i <= 10; ++i) {
    const QPoint at = from + (to - from) * i / 10;
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
    QThread::msleep(40);  // pointer pacing: a drag of timed steps, as a hand moves
  }
  QThread::msleep(200);  // a rest over the drop target before the release
  xdotool({"mouseup", "1"});
  const QStringList dragged{hexes[1], hexes[2], hexes[0], hexes[3]};
  EXPECT_TRUE(waitUntil([&] { return order() == dragged; }, 3000)) << order().join(' ').toStdString();
  palette->grab().save(shotPath("color-program-palette-dragged-dark.png"));
  EXPECT_EQ(colorRecords().size(), 4) << "a new order writes no record";
}

// The palette's own sampling button starts a pick with the palette window up: every tool window
// goes for the pick as for a capture, so two clicks are two colours, and the window comes back.
TEST_F(ColorProgramTest, ThePalettesSamplingButtonHidesItForThePickAndBringsItBack) {
  QProcess* process = startWithPicture();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  const qint64 pid = process->processId();
  const std::optional<ProgramWindow> palette = startPickFromPalette(pid);
  ASSERT_TRUE(palette) << program.log().toStdString();
  // One of them where the palette window was.
  const QPoint under = palette->frame.center() - kPicture.topLeft();
  const bool inPicture = QRect(QPoint(0, 0), kPicture.size()).contains(under);
  const QStringList hexes = pick({kPicks[0], inPicture ? under : kPicks[1]});
  EXPECT_EQ(colorRecords().size(), 2) << colorRecords().join('\n').toStdString();
  xdotool({"key", "Escape"});
  ASSERT_TRUE(waitUntil([&] { return !overlayShown(pid); }, 5000)) << "Escape did not end the pick";
  ASSERT_TRUE(waitUntil([&] { return paletteWindow(pid).has_value(); }, 5000)) << "the palette did not come back";
}

// The picker has the keys from its first frame, though it asked for them before the surface was
// activated: an Escape before any click ends the pick started from the palette.
TEST_F(ColorProgramTest, EscapeBeforeAnyClickEndsThePickStartedFromThePalette) {
  QProcess* process = startWithPicture();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  const qint64 pid = process->processId();
  ASSERT_TRUE(startPickFromPalette(pid)) << program.log().toStdString();
  xdotool({"key", "Escape"});
  EXPECT_TRUE(waitUntil([&] { return !overlayShown(pid); }, 5000)) << "Escape did not end the pick\n"
                                                                    << program.log().toStdString();
  EXPECT_TRUE(waitUntil([&] { return paletteWindow(pid).has_value(); }, 5000)) << "the palette did not come back";
  EXPECT_EQ(colorRecords().size(), 0) << "a colour was picked without a click";
}

// A settings window open before a capture whose dock picks colours is back once the capture ends,
// beside the palette that the picks filled.
TEST_F(ColorProgramTest, ASettingsWindowOpenBeforeAPickFromTheDockComesBack) {
  QProcess* process = startWithPicture();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  const qint64 pid = process->processId();
  std::optional<QRect> settings = showMainWindow(process);  // a second start shows the settings
  ASSERT_TRUE(settings) << "no settings window";
  // On the right monitor, off the picture: the picture's window, in this busy test process, does
  // not repaint what the settings window leaves when it goes for the grab.
  for (const QString& id : visibleWindowIds(pid))
    if (geometry(id) == *settings) xdotool({"windowmove", id, "2400", "100"});
  ASSERT_TRUE(waitUntil([&] { return (settings = mainWindow(pid)) && settings->left() >= 2000; }, 5000));
  // The picture repaints where the settings window first came up.
  const QPoint under = kPicture.topLeft() + kPlainPoint;
  ASSERT_TRUE(waitUntil([&] {
    QCoreApplication::processEvents();
    return (grabDesktop().pixel(under) & 0xFFFFFF) == (KnownPicture::pixelAt(kPlainPoint.x(), kPlainPoint.y()) & 0xFFFFFF);
  }, 5000));
  settledDesktop(*settings);
  ASSERT_TRUE(openPickerFromDock(pid)) << program.log().toStdString();
  pick({kPicks[0]});
  ASSERT_TRUE(leavePickerAndCapture(pid)) << program.log().toStdString();
  EXPECT_TRUE(waitUntil([&] { return mainWindow(pid) == settings; }, 5000))
      << "the settings window did not come back where it was";
}

}  // namespace
}  // namespace app
