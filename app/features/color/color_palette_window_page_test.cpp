#include "app/features/color/color_palette_window_page.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/core/color/color_palette_session_messages.h"
#include "app/core/color/palette_history_saver.h"
#include "app/core/history/history_save_message.h"
#include "app/core/history/history_save_request_handler.h"
#include "app/core/history/history_service.h"
#include "app/core/history/history_test_support.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/shared/widgets/settle_test_support.h"
#include "app/shared/widgets/widget_test_support.h"
#include "app/core/foundation/theme/app_theme_resolver.h"
#include "app/shared/widgets/tool_window/tool_window_frame.h"
#include "app/shared/widgets/tool_window/tool_window_host_scope.h"
#include "app/features/color/color_card_stack.h"
#include "app/shared/color_value_card/color_value_card.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/view_environment.h"
#include "app/core/annotation/color_sample_codec.h"
#include "common/wait_for_task.h"
#include "platform/plugins/clipboard/clipboard.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

// The palette restored from a session map, as a window restores a moved tab.
void restoreFrom(ColorPickerController& palette, const Json& map) { palette.restore(decodePaletteSession(map, palette.state())); }

ColorSample colour(const char* id, QRgb argb) {
  return {QString::fromLatin1(id), argb, {10, 20}, {20, 40}, QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9, 10))};
}

QStringList ids(const QList<ColorSample>& samples) {
  QStringList out;
  for (const ColorSample& s : samples) out << s.id;
  return out;
}

AppTheme theme(bool dark) {
  return AppThemeResolver::resolve(AppDarkPalette::blue, dark ? AppThemeMode::dark : AppThemeMode::light,
                                   dark ? PlatformBrightness::dark : PlatformBrightness::light, std::nullopt);
}

// The group window as the page sees it: its pin and its hide.
class WindowActions : public ToolWindowHostScope, public ToolWindowActions {
 public:
  bool isPinned = false;
  int hides = 0;
  ToolWindowActions& actions() override { return *this; }
  ToolWindowPhase phase() const override { return ToolWindowPhase::idle; }
  bool pinned() const override { return isPinned; }
  QCoro::Task<void> openTransfer(ToolTransfer) override { co_return; }
  QCoro::Task<void> capture() override { co_return; }
  QCoro::Task<void> hide() override {
    ++hides;
    co_return;
  }
  QCoro::Task<void> togglePin() override { co_return; }
};

// The palette tab over the real history of a main window: the save client's messages go straight
// to the main window's save handler and its SQLite history.
class PaletteWindowPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::MainWindowHistory started = testing::startedMainWindowHistory(dir.path(), prefs);
    history = std::move(started.service);
    handler = std::move(started.handler);
    saves = std::make_unique<HistorySaveClient>([this](QString, MessageName, QString, Json payload) -> QCoro::Task<Json> {
      ++saveMessages;
      co_return co_await historySaveReply(handler.get(), std::move(payload));
    });
  }
  // Writes the page started without waiting finish while their store is still there.
  void TearDown() override {
    if (page) settle();
    ASSERT_TRUE(testing::waitForPreferenceWrites(prefs));
  }
  void open(bool dark = false) {
    environment = new ViewEnvironment(&window, theme(dark));
    ToolWindowHostScope::attach(&window, &actions);
    ColorPaletteWindowPageDependencies d;
    d.palette = &palette;
    d.prefs = &prefs;
    d.clipboard = &clipboard;
    d.tellMain = [this](ColorPaletteNotice notice) -> QCoro::Task<void> {
      sentToMain << notice.name().toQString();
      co_return;
    };
    d.saveHistory = [this](PaletteHistorySaveRequest request) {
      return saves->save(paletteHistorySaveRequest(request));
    };
    d.chooseExportPath = [this](QString suggested) -> QCoro::Task<std::optional<QString>> {
      suggestedNames << suggested;
      std::optional<QString> chosen = exportPath;  // this QCoro moves from what co_return names
      co_return chosen;
    };
    page = new ColorPaletteWindowPage(std::move(d));
    feedback = new AppFeedbackHost(page, AppFeedbackPlacement::toolWindow);
    auto* frame = new ToolWindowFrame(feedback, true, &window);
    window.resize(520, 420);
    frame->resize(window.size());
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->initialized(); }, 2000));
  }
  void settle() {
    waitForTask(page->historySaver().drained());
    QCoreApplication::processEvents();
  }
  Json records() const {
    const auto text = store.getString(PaletteHistorySaver::kRecordsKey);
    return text ? Json::parse(text->toStdString()) : Json::object();
  }
  HistoryRecord recordOf(const char* sampleId) {
    const QString id = QString::fromStdString(records()[sampleId]["history"]["recordId"].get<std::string>());
    return *waitForTask(history->findRecord(id));
  }
  QList<QWidget*> cards() const { return page->stack()->grid()->cards(); }

  QTemporaryDir dir;
  platform::PreferenceStore store{dir.filePath("preferences.json")};
  Prefs prefs{[this] { return &store; }};
  std::unique_ptr<HistoryService> history;
  std::unique_ptr<HistorySaveRequestHandler> handler;
  std::unique_ptr<HistorySaveClient> saves;
  int saveMessages = 0;
  ColorPickerController palette{&store};
  platform::Clipboard clipboard;
  QWidget window;
  ViewEnvironment* environment = nullptr;
  WindowActions actions;
  ColorPaletteWindowPage* page = nullptr;
  AppFeedbackHost* feedback = nullptr;
  QStringList sentToMain;
  QStringList suggestedNames;
  std::optional<QString> exportPath;
};

TEST_F(PaletteWindowPageTest, ThreePicksMakeThreeCardsAndRecordsAndARenameUpdatesThem) {
  open();
  for (const auto& [id, argb] : {std::pair{"A", 0xFF3366CCu}, {"B", 0xFFFF8000u}, {"C", 0xFF3366CCu}}) {
    palette.add(colour(id, argb));
    settle();
  }
  EXPECT_EQ(cards().size(), 3);
  EXPECT_EQ(page->stack()->nameView()->displayText(), "未命名色卡  3");
  EXPECT_EQ(saveMessages, 3);
  const HistoryRecord a = recordOf("A");
  EXPECT_EQ(a.kind, HistoryRecordKind::color);
  EXPECT_EQ(a.title, "未命名色卡 · #3366CC");
  EXPECT_NE(recordOf("A").id, recordOf("C").id) << "equal colours, two records";

  palette.reorder(2, 0);
  settle();
  EXPECT_EQ(saveMessages, 3) << "a new order changes no save key";

  EditablePaletteName* name = page->stack()->nameView();
  QTest::mouseClick(name, Qt::LeftButton);
  ASSERT_TRUE(name->editing());
  name->field()->setText("  品牌 ");
  QTest::keyClick(name->field(), Qt::Key_Return);
  EXPECT_FALSE(name->editing());
  EXPECT_EQ(palette.state().name, "品牌");
  settle();
  EXPECT_EQ(saveMessages, 6);
  const HistoryRecord renamed = recordOf("A");
  EXPECT_EQ(renamed.id, a.id) << "updated, not copied";
  EXPECT_EQ(renamed.title, "品牌 · #3366CC");
  EXPECT_EQ(renamed.contentRevision, a.contentRevision + 1);
}

TEST_F(PaletteWindowPageTest, DroppingACardOnAnotherMovesItBeforeThatCard) {
  open();
  for (const char* id : {"A", "B", "C", "D"}) palette.add(colour(id, 0xFF000000));
  const auto drop = [this](int from, int on) {
    auto* mime = new QMimeData;
    mime->setData("application/x-tolvane-color-card-index", QByteArray::number(from));
    QWidget* target = cards()[on];
    QDragEnterEvent enter(QPoint(20, 20), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    const bool accepted = enter.isAccepted();
    QDropEvent dropped(QPointF(20, 20), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    if (accepted) QApplication::sendEvent(target, &dropped);
    delete mime;
    return accepted;
  };
  EXPECT_TRUE(drop(0, 3));
  EXPECT_EQ(ids(palette.state().samples), (QStringList{"B", "C", "A", "D"}));
  EXPECT_TRUE(drop(3, 0));
  EXPECT_EQ(ids(palette.state().samples), (QStringList{"D", "B", "C", "A"}));
  EXPECT_TRUE(drop(1, 2));
  EXPECT_EQ(ids(palette.state().samples), (QStringList{"D", "B", "C", "A"})) << "onto the right neighbour: stays";
  EXPECT_FALSE(drop(2, 2)) << "never onto itself";
}

TEST_F(PaletteWindowPageTest, ExportFollowsTheChosenExtensionAndReportsAFailedWrite) {
  open();
  palette.rename("a/b:c");
  palette.add(colour("A", 0xFF3366CC));
  palette.add(colour("B", 0x80FF8000));
  struct Case { const char* name; QString (*expected)(const QList<ColorSample>&); };
  for (const Case c : {Case{"p.CSS", &ColorSample::cssFor}, Case{"p.csv", &ColorSample::csvFor}, Case{"no-point", &ColorSample::jsonFor},
                       Case{"p.css.json", &ColorSample::jsonFor}}) {
    exportPath = dir.filePath(QString::fromLatin1(c.name));
    waitForTask(page->exportSamples());
    QFile file(*exportPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
    EXPECT_EQ(QString::fromUtf8(file.readAll()), c.expected(palette.state().samples)) << c.name;
  }
  EXPECT_EQ(suggestedNames.front(), "a-b-c.json");
  EXPECT_EQ(feedback->current()->message, "已导出 2 个颜色。");
  exportPath = dir.filePath("missing-folder/p.json");
  waitForTask(page->exportSamples());
  ASSERT_TRUE(feedback->current());
  EXPECT_EQ(feedback->current()->tone, AppFeedbackTone::error);
  EXPECT_TRUE(feedback->current()->message.startsWith("导出失败："));
}

TEST_F(PaletteWindowPageTest, ActionsFollowThePaletteAndCopyWhatTheySay) {
  open();
  const auto item = [this](const char* id) {
    for (const ToolWindowActionItem& i : page->actionModel().items)
      if (i.id == QLatin1String(id)) return i;
    return ToolWindowActionItem{};
  };
  for (const char* id : {"copy", "save", "clear"}) EXPECT_FALSE(item(id).enabled) << id;
  EXPECT_TRUE(item("palette-content").separator);
  EXPECT_EQ(item("history").tooltip, "保存到历史：已开启，点击关闭");
  page->copyAll();
  EXPECT_FALSE(feedback->current());

  palette.add(colour("A", 0xFF3366CC));
  palette.add(colour("B", 0xFF000000));
  for (const char* id : {"copy", "save", "clear"}) EXPECT_TRUE(item(id).enabled) << id;
  page->copyAll();
  EXPECT_EQ(*clipboard.text(), palette.state().samples[0].clipboardText() + "\n\n" + palette.state().samples[1].clipboardText());
  EXPECT_EQ(feedback->current()->message, "已按当前顺序复制 2 个颜色。");
  QTest::mouseClick(page->findChild<QWidget*>("color-copy-A-RGB"), Qt::LeftButton);
  EXPECT_EQ(*clipboard.text(), "rgb(51, 102, 204)");
  EXPECT_EQ(feedback->current()->message, "已复制 rgb(51, 102, 204)");

  item("sampling").onPressed();
  QCoreApplication::processEvents();
  EXPECT_EQ(sentToMain, QStringList{"colorPalette.toggleSampling"});
  palette.setSampling(true);
  EXPECT_EQ(item("sampling").tooltip, "停止吸色");
  EXPECT_TRUE(item("sampling").selected);

  // Escape: first the sampling, then (unpinned) the window.
  QTest::keyClick(page, Qt::Key_Escape);
  EXPECT_EQ(sentToMain.last(), "colorPalette.stopSampling");
  palette.setSampling(false);
  actions.isPinned = true;
  QTest::keyClick(page, Qt::Key_Escape);
  QTest::qWait(20);  // a hide would have come by now
  EXPECT_EQ(actions.hides, 0);
  actions.isPinned = false;
  QTest::keyClick(page, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return actions.hides == 1; }, 2000));

  page->toggleHistory();
  EXPECT_FALSE(page->saveToHistory());
  EXPECT_EQ(store.getBool(ColorPaletteWindowPage::kSaveToHistoryKey), false);
  page->clearSamples();
  EXPECT_TRUE(palette.state().samples.isEmpty());
  EXPECT_TRUE(page->stack()->emptyState()->isVisibleTo(page));
}

TEST_F(PaletteWindowPageTest, OpeningARecordOverColoursAsksOrSavesThemFirst) {
  open();
  palette.add(colour("A", 0xFF3366CC));
  settle();
  const Json incoming = {{"name", "记录"}, {"samples", Json::array({colorSampleJson(colour("R", 0xFF000000))})}};
  // History on: the current colours are in the history before they are replaced.
  EXPECT_TRUE(waitForTask(page->openRecord(decodePaletteSession(incoming, palette.state()))));
  EXPECT_TRUE(records().contains("A"));
  EXPECT_EQ(ids(palette.state().samples), QStringList{"R"});

  page->toggleHistory();
  int asked = 0;
  bool answer = false;
  page->setReplaceConfirmation([&](int count) -> QCoro::Task<bool> {
    asked = count;
    co_return answer;
  });
  const Json other = {{"samples", Json::array({colorSampleJson(colour("S", 0xFFFFFFFF))})}};
  EXPECT_FALSE(waitForTask(page->openRecord(decodePaletteSession(other, palette.state()))));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ids(palette.state().samples), QStringList{"R"}) << "refused: nothing replaced";
  answer = true;
  EXPECT_TRUE(waitForTask(page->openRecord(decodePaletteSession(other, palette.state()))));
  EXPECT_EQ(ids(palette.state().samples), QStringList{"S"});
}

// The swatch's colour where the card shows it, in a grab of the window.
QRgb swatchColour(const QImage& shot, QWidget& window, const QWidget* card) {
  return shot.pixel(card->mapTo(&window, QPoint(28, 43))) | 0xFF000000;
}

// Five colours named 品牌: five cards in palette order, row by row, each showing its colour, under
// the name with its count.
void expectFiveCardsInOrder(ColorPaletteWindowPage* page, ColorPickerController& palette, QWidget& window) {
  const std::pair<const char*, QRgb> colours[] = {
      {"A", 0xFF3366CC}, {"B", 0xFFFF8000}, {"C", 0xFF1E90FF}, {"D", 0xFFFFFFFF}, {"E", 0xFF101214}};
  for (const auto& [id, argb] : colours) palette.add(colour(id, argb));
  palette.rename("品牌");
  QTest::qWaitFor([&] { return page->stack()->nameView()->displayText() == "品牌  5"; }, 2000);
  EXPECT_EQ(page->stack()->nameView()->displayText(), "品牌  5");
  const QList<QWidget*> shown = page->stack()->grid()->cards();
  ASSERT_EQ(shown.size(), 5);
  const QImage shot = window.grab().toImage();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(shown[i]->objectName(), QStringLiteral("color-card-drop-") + colours[i].first);
    EXPECT_EQ(swatchColour(shot, window, shown[i]), colours[i].second) << "card " << i;
  }
  // Left to right, then the next row, 8 apart.
  const int columns =
      ResponsiveColorGrid::columnsFor(page->stack()->grid()->scrollArea()->viewport()->width(), int(shown.size()));
  ASSERT_LT(columns, 5) << "a 520 wide window has no room for five in a row";
  for (int i = 1; i < 5; ++i)
    EXPECT_EQ(shown[i]->pos() - shown[0]->pos(), QPoint(i % columns * 162, i / columns * 156)) << "card " << i;
}

TEST_F(PaletteWindowPageTest, FiveColoursShowAsFiveCardsInOrderInTheLightLook) {
  open(false);
  expectFiveCardsInOrder(page, palette, window);
}

TEST_F(PaletteWindowPageTest, FiveColoursShowAsFiveCardsInOrderInTheDarkLook) {
  open(true);
  expectFiveCardsInOrder(page, palette, window);
}

// A long palette makes only the cards near the viewport; scrolling makes the others.
TEST_F(PaletteWindowPageTest, ALongPaletteMakesTheCardsItShows) {
  open();
  Json samples = Json::array();
  for (int i = 0; i < 300; ++i) samples.push_back(colorSampleJson(colour(QByteArray::number(i).constData(), 0xFF000000 | QRgb(i))));
  restoreFrom(palette, {{"samples", samples}});
  QCoreApplication::processEvents();
  ResponsiveColorGrid* grid = page->stack()->grid();
  const QList<QWidget*> first = grid->cards();
  ASSERT_FALSE(first.isEmpty());
  EXPECT_LT(first.size(), 40);
  EXPECT_EQ(first.front()->objectName(), "color-card-drop-0");
  QScrollBar* bar = grid->scrollArea()->verticalScrollBar();
  const int columns = ResponsiveColorGrid::columnsFor(grid->scrollArea()->viewport()->width(), 300);
  EXPECT_EQ(bar->maximum() + bar->pageStep(), (300 + columns - 1) / columns * 156 - 8) << "scrolls over every row";
  bar->setValue(bar->maximum());
  const QList<QWidget*> last = grid->cards();
  ASSERT_FALSE(last.isEmpty());
  EXPECT_EQ(last.back()->objectName(), "color-card-drop-299");
  EXPECT_LT(last.size(), 40);
}

// A single colour and a card of three that opens on its second, matched colour, in either look.
TEST(ColorValueCardTest, TheSwatchShowsTheCardsCurrentColourInBothLooks) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    QWidget window;
    new ViewEnvironment(&window, theme(dark));
    auto* one = new ColorValueCard({.id = "one", .colors = {0xFF1E90FF}, .onCopy = [](const QString&) {}}, &window);
    auto* many = new ColorValueCard({.id = "many", .colors = {0xFFFFFFFF, 0xFF3366CC, 0xFF000000}, .initialIndex = 1,
                                     .matchedColors = {0xFF3366CC}, .onCopy = [](const QString&) {}, .onDelete = [] {}},
                                    &window);
    one->setGeometry(12, 12, 154, ColorValueCard::kHeight);
    many->setGeometry(178, 12, 154, ColorValueCard::kHeight);
    window.resize(344, 172);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWaitFor([&] {  // the second card has slid to its colour
      const QImage now = window.grab().toImage();
      return swatchColour(now, window, one) == 0xFF1E90FFu && swatchColour(now, window, many) == 0xFF3366CCu;
    }, 3000);
    const QImage shot = window.grab().toImage();
    EXPECT_EQ(swatchColour(shot, window, one), 0xFF1E90FFu);
    EXPECT_EQ(swatchColour(shot, window, many), 0xFF3366CCu) << "it opens on its second colour";
  }
}

}  // namespace
}  // namespace app
