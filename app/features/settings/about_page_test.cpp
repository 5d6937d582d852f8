#include "app/features/settings/about_page.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include "app/core/account/session/legal_documents.h"
#include "app/core/account/session/testing/account_test_support.h"
#include "app/core/account/updates/about_update_flow.h"
#include "app/core/account/updates/client_release_client.h"
#include "app/core/account/updates/client_update_installer.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/features/settings/page_test_support.h"
#include "app/features/settings/third_party_notices.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/settings_action_button.h"
#include "app/shared/widgets/settings_row.h"
#include "app/shared/widgets/text_block.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

// The About page over the files the build installed: a row for every component with its licence,
// and the licence's own text behind "查看".
TEST(AboutPageTest, EveryThirdPartyNoticeIsListedWithTheInstalledText) {
  AccountTestBench bench;
  QTemporaryDir folder;
  platform::PreferenceStore store{folder.filePath("prefs.json")};
  Prefs prefs{[&] { return &store; }};
  account::LegalDocumentStore legal{prefs};
  updates::ClientUpdateInstaller::Options options;
  options.folder = folder.filePath("update");
  auto* page = new AboutPage(std::make_unique<updates::AboutUpdateFlow>(
                                 std::make_shared<updates::ClientReleaseClient>(bench.api, 12),
                                 std::make_shared<updates::ClientUpdateInstaller>(options)),
                             legal, qEnvironmentVariable("TOLVANE_BIN_DIR") + "/data/notices");
  testing::PageWindow window(page, {480, 1400});

  std::map<QString, SettingsRow*> rows;
  for (SettingsRow* row : page->findChildren<SettingsRow*>()) rows[row->titleText()->text()] = row;
  struct Case {
    const char* name;
    const char* words;  // in the licence text
  };
  for (const Case& c : {Case{"Qt 6", "Qt"}, Case{"ONNX Runtime", "Microsoft"}, Case{"llama.cpp", "ggml"},
                        Case{"OpenCC", "Apache License"}, Case{"PaddleOCR 模型（RapidOCR 分发）", "Apache License"},
                        Case{"Inter", "Inter"}, Case{"Noto Sans CJK", "Noto"}}) {
    SCOPED_TRACE(c.name);
    const auto row = rows.find(QString::fromUtf8(c.name));
    ASSERT_NE(row, rows.end()) << "no row";
    EXPECT_FALSE(row->second->subtitleText()->text().contains(QStringLiteral("缺失"))) << row->second->subtitleText()->text().toStdString();
    auto* view = qobject_cast<SettingsActionButton*>(row->second->trailing());
    ASSERT_NE(view, nullptr) << "no 查看 button";
    testing::click(view);
    QPlainTextEdit* text = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
      for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == QStringLiteral("third-party-notice-text")) text = qobject_cast<QPlainTextEdit*>(w);
      return text != nullptr;
    }, 3000)) << "no licence dialog";
    EXPECT_TRUE(text->toPlainText().contains(QString::fromUtf8(c.words))) << text->toPlainText().left(200).toStdString();
    const QPointer<QPlainTextEdit> shown(text);
    ASSERT_TRUE(AppModalRoute::closeWith(text));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown; }, 3000)) << "the dialog stayed";
  }
  EXPECT_EQ(thirdPartyNotices().size(), 7);
}

}  // namespace
}  // namespace app
