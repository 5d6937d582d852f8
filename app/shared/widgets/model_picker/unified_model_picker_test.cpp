#include "app/shared/widgets/model_picker/unified_model_picker.h"

#include <QBoxLayout>
#include <QDir>
#include <QFuture>
#include <QLabel>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

#include <set>

#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>

#include "app/shared/widgets/model_picker/model_picker_card.h"
#include "app/shared/widgets/model_picker/model_picker_details_dialog.h"
#include "app/shared/widgets/model_picker/model_picker_toggle.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/segmented_tabs.h"
#include "app/shared/widgets/settings_action_button.h"
#include "app/shared/widgets/settings_status_badge.h"
#include "app/shared/widgets/widget_test_support.h"

namespace app {
namespace {

using State = UnifiedModelActionState;
using C = UnifiedModelCategory;

UnifiedModelCardData card(const char* id, const char* title, C category, State state, bool cloud = false) {
  UnifiedModelCardData c;
  c.cardId = id;
  c.title = title;
  c.subtitle = QStringLiteral("本地离线运行，适合日常使用");
  c.category = category;
  c.actionState = state;
  c.cloud = cloud;
  c.cloudAvailable = cloud;
  return c;
}

std::vector<UnifiedModelCardData> translationCards() {
  auto small = card("translation/core/small100-int8", "SMaLL-100", C::regular, State::installed);
  small.selected = true;
  auto marian = card("translation/core/marian-zh-en", "Marian 中英", C::regular, State::downloading);
  marian.progress = 0.42;
  marian.remainingSeconds = 18;
  auto gemma = card("translation/pro/translate-gemma", "TranslateGemma 4B", C::professional, State::failed);
  gemma.errorMessage = QStringLiteral("校验失败：文件大小不符，请重试下载。");
  auto hy = card("translation/pro/hy-mt2", "HY-MT2 7B", C::professional, State::notInstalled);
  auto cloud = card("cloud/translation/deepseek", "DeepSeek 翻译", C::cloud, State::installed, true);
  cloud.details = UnifiedModelCapabilityDetails{"DeepSeek 翻译", "DeepSeek", "中国",        {"多语言翻译", "术语保持"},
                                                {"文档", "聊天"},   "上传待翻译文本", "按量计费", {"deepseek-chat"}, "配置"};
  auto hidden = card("cloud/translation/off", "未配置", C::cloud, State::installed, true);
  hidden.cloudAvailable = false;
  return {cloud, gemma, small, hidden, marian, hy};
}

std::vector<UnifiedModelCardData> ocrCards() {
  auto cloud = card("cloud/ocr/tencent-professional", "腾讯云专业 OCR", C::ocr, State::installed, true);
  auto mobile = card("ocr/ppocr-v5-mobile", "PP-OCRv5 移动版", C::ocr, State::installed);
  mobile.selected = true;
  auto server = card("ocr/ppocr-v5-server", "PP-OCRv5 服务器版", C::ocr, State::uninstalling);
  auto other = card("ocr/latin", "拉丁文识别", C::ocr, State::notInstalled);
  return {cloud, mobile, server, other};
}

std::vector<QString> shownIds(const UnifiedModelPicker& picker) {
  std::vector<QString> ids;
  for (auto* c : picker.cards()) ids.push_back(c->objectName());
  return ids;
}

// A tool window's root with its feedback line, the picker opened over it.
struct PickerWindow {
  explicit PickerWindow(bool dark = false, QSize size = {640, 760}) : window(size, dark) {
    auto* content = new QWidget;
    host = new AppFeedbackHost(content, AppFeedbackPlacement::toolWindow, window.get());
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(host);
    QApplication::processEvents();
    this->content = content;
  }
  UnifiedModelPicker* open(UnifiedModelPickerParams params) {
    auto* picker = showUnifiedModelPicker(content, std::move(params));
    QApplication::processEvents();
    return picker;
  }
  testing::TestWindow window;
  AppFeedbackHost* host = nullptr;
  QWidget* content = nullptr;
};

ModelPickerCallback recordInto(std::vector<QString>& calls, const char* name) {
  return [&calls, name](QString id) -> QCoro::Task<void> {
    calls.push_back(QString::fromLatin1(name) + " " + id);
    co_return;
  };
}

TEST(UnifiedModelPicker, ScopesListTheirCardsInGroupOrder) {
  PickerWindow window;
  std::vector<QString> calls;
  auto* ocr = window.open({ModelPickerScope::ocr, ocrCards(), {}, {recordInto(calls, "select"), {}, {}, {}, {}, {}}});
  EXPECT_FALSE(ocr->tabs());
  EXPECT_EQ(shownIds(*ocr), (std::vector<QString>{"ocr-model-card-ocr/ppocr-v5-mobile", "ocr-model-card-ocr/ppocr-v5-server",
                                                   "ocr-model-card-ocr/latin",
                                                   "ocr-model-card-cloud/ocr/tencent-professional"}));
  AppModalRoute::closeWith(ocr);
  QApplication::processEvents();

  auto* translation = window.open({ModelPickerScope::translation, translationCards(), {}, {}});
  ASSERT_TRUE(translation->tabs());
  EXPECT_EQ(shownIds(*translation),
            (std::vector<QString>{"translation-model-card-translation/core/small100-int8",
                                  "translation-model-card-translation/core/marian-zh-en",
                                  "translation-model-card-translation/pro/translate-gemma",
                                  "translation-model-card-translation/pro/hy-mt2",
                                  "translation-model-card-cloud/translation/deepseek"}));
  translation->setSection(ModelPickerSection::recognition);
  QApplication::processEvents();
  EXPECT_TRUE(translation->cards().isEmpty());
  auto labels = translation->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "暂无可用模型"; }));
  translation->setCards(translationCards(), ocrCards());
  QApplication::processEvents();
  EXPECT_EQ(translation->cards().size(), 4);
  EXPECT_TRUE(translation->cards().front()->objectName().startsWith("translation-model-card-ocr/"));

  auto* profile = translation->cards().back()->findChild<ModelProfileBadge*>();
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->objectName(), "translation-model-profile-cloud/ocr/tencent-professional");
  EXPECT_EQ(profile->toolTip(), "查看支持能力");
  EXPECT_EQ(profile->accessibleName(), "查看云端模型支持能力");
}

TEST(UnifiedModelPicker, RequestsKeepACardInertAndReportFailures) {
  PickerWindow window;
  QPromise<void> pending;
  pending.start();
  int downloads = 0;
  std::vector<QString> calls;
  ModelPickerCallbacks callbacks;
  callbacks.onDownload = [&](QString) -> QCoro::Task<void> {
    ++downloads;
    co_await pending.future();
    throw std::runtime_error("network down");
  };
  callbacks.onUninstall = recordInto(calls, "uninstall");
  callbacks.onSelect = recordInto(calls, "select");
  auto* picker = window.open({ModelPickerScope::translation, translationCards(), {}, callbacks});

  const auto cardOf = [&](const QString& id) {
    for (auto* c : picker->cards())
      if (c->card().cardId == id) return c;
    return static_cast<ModelPickerCard*>(nullptr);
  };
  cardOf("translation/pro/hy-mt2")->tap();  // not installed: a tap downloads
  QApplication::processEvents();
  EXPECT_TRUE(picker->isRunning("translation/pro/hy-mt2"));
  auto* inert = cardOf("translation/pro/hy-mt2");
  EXPECT_FALSE(inert->actionButton()->isEnabledButton());
  inert->tap();
  EXPECT_EQ(downloads, 1) << "a second request for a running card is ignored";

  pending.finish();
  QTRY_VERIFY(!picker->isRunning("translation/pro/hy-mt2"));
  ASSERT_TRUE(window.host->current());
  EXPECT_EQ(window.host->current()->message, "下载请求失败，请重试。");
  EXPECT_EQ(window.host->current()->tone, AppFeedbackTone::error);
  EXPECT_TRUE(cardOf("translation/pro/hy-mt2")->actionButton()->isEnabledButton()) << "active again";

  auto* cloud = cardOf("cloud/translation/deepseek");
  EXPECT_EQ(cloud->statusBadge()->label(), "已配置") << "a cloud model is configured, not installed";
  EXPECT_EQ(cloud->actionButton(), nullptr) << "nothing of it to remove";

  cardOf("translation/core/small100-int8")->tap();  // installed: a tap selects and closes
  QApplication::processEvents();
  EXPECT_EQ(calls, (std::vector<QString>{"select translation/core/small100-int8"}));
  QTRY_VERIFY(AppModalRoute::openRoutes(window.content).isEmpty());
}

TEST(UnifiedModelPicker, DetailsAndToggle) {
  testing::TestWindow window;
  const auto cards = translationCards();
  ModelPickerDetailsDialog with(cards[0]);
  QStringList texts;
  for (auto* label : with.findChildren<QLabel*>()) texts << label->text();
  EXPECT_EQ(texts.first(), "DeepSeek 翻译");
  EXPECT_TRUE(texts.contains("支持的实际云端模型：deepseek-chat"));
  ModelPickerDetailsDialog without(cards[2]);
  EXPECT_EQ(without.findChild<QLabel*>()->text(), "暂无能力详情。");
  auto* frame = ModelPickerDetailsDialog::inDialog(new ModelPickerDetailsDialog(cards[0]), 540);
  EXPECT_EQ(frame->params().title, "能力详情");
  EXPECT_EQ(frame->params().width, 492);
  delete frame;

  int pressed = 0;
  ModelPickerToggle toggle([&] { ++pressed; }, window.get());
  toggle.show();
  QTest::mouseClick(&toggle, Qt::LeftButton);
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(toggle.objectName(), "model-picker-toggle");
  EXPECT_EQ(toggle.toolTip(), "模型选择");
  EXPECT_EQ(toggle.size(), QSize(30, 30));
}

double meanLightness(const QImage& image) {
  double sum = 0;
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4) sum += QColor(image.pixel(x, y)).lightnessF();
  return sum / (((image.height() + 3) / 4) * ((image.width() + 3) / 4));
}

// Both scopes in both looks draw their cards, the dark look darker than the light one. With
// TOLVANE_PICKER_SCREENS set, the pictures are kept there to be looked at.
TEST(UnifiedModelPicker, BothScopesDrawInBothLooks) {
  QTemporaryDir temporary;
  const QString folder = qEnvironmentVariableIsSet("TOLVANE_PICKER_SCREENS") ? qEnvironmentVariable("TOLVANE_PICKER_SCREENS")
                                                                             : temporary.path();
  QDir().mkpath(folder);
  for (auto scope : {ModelPickerScope::ocr, ModelPickerScope::translation}) {
    double lightness[2] = {};
    for (bool dark : {false, true}) {
      PickerWindow window(dark);
      auto* picker = window.open(
          {scope, scope == ModelPickerScope::ocr ? ocrCards() : translationCards(), {}, ModelPickerCallbacks{}});
      ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isVisible() && !picker->cards().isEmpty(); }, 5000));
      const QImage shot = window.window->grab().toImage();
      lightness[dark] = meanLightness(shot);
      std::set<QRgb> colours;
      for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) colours.insert(shot.pixel(x, y));
      EXPECT_GT(colours.size(), 50u) << scopeName(scope).toStdString() << ": the cards were not drawn";
      const QString name = scopeName(scope) + (dark ? "-dark" : "-light") + ".png";
      EXPECT_TRUE(shot.save(QDir(folder).filePath(name)));
      if (scope == ModelPickerScope::translation) {
        picker->setSection(ModelPickerSection::recognition);
        picker->setCards(translationCards(), ocrCards());
        QApplication::processEvents();
        EXPECT_TRUE(window.window->grab().save(
            QDir(folder).filePath(QString("translation-recognition") + (dark ? "-dark" : "-light") + ".png")));
      }
    }
    EXPECT_LT(lightness[1] + 0.2, lightness[0]) << scopeName(scope).toStdString();
  }
}

// A tool window at its least size is narrower and lower than the display: both dialogs are sized
// for the window and lie wholly inside it, the picker at its full height with its list scrolling.
TEST(UnifiedModelPicker, TheDialogsFitASmallToolWindow) {
  PickerWindow window(false, {550, 380});
  auto* picker = window.open({ModelPickerScope::translation, translationCards(), ocrCards(), ModelPickerCallbacks{}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isVisible(); }, 5000));
  auto* dialog = qobject_cast<AppDialog*>(picker->parentWidget());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->params().width, 550 - 48);
  EXPECT_TRUE(window.window->rect().contains(QRect(dialog->mapTo(window.window.get(), QPoint(0, 0)), dialog->size())));
  EXPECT_GE(picker->height(), picker->minimumSizeHint().height()) << "the picker is not squeezed, so not cut off";
  EXPECT_LE(picker->mapTo(dialog, QPoint(0, picker->height())).y(), dialog->height());

  AppModalRoute::closeWith(picker);
  ASSERT_TRUE(QTest::qWaitFor([&] { return AppModalRoute::openRoutes(window.content).isEmpty(); }, 5000));
  showModelPickerDetails(window.content, translationCards()[0]);
  AppDialog* details = nullptr;
  QTest::qWaitFor([&] {
    for (auto* candidate : window.window->findChildren<AppDialog*>())
      if (candidate->params().title == QStringLiteral("能力详情") && candidate->isVisible()) details = candidate;
    return details != nullptr;
  }, 5000);
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(details->params().width, 500);
  EXPECT_TRUE(window.window->rect().contains(QRect(details->mapTo(window.window.get(), QPoint(0, 0)), details->size())));
}

}  // namespace
}  // namespace app
