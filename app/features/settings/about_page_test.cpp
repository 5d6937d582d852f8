#include "app/features/settings/about_page.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QPlainTextEdit>
#include <QScrollBar>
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
    const QString noticeText = text->toPlainText();
    EXPECT_TRUE(noticeText.contains(QString::fromUtf8(c.words))) << noticeText.left(200).toStdString();
    // It opens on the notice: name, version, licence, then the text; no Debian format header.
    const ThirdPartyNotice& notice = *std::find_if(thirdPartyNotices().begin(), thirdPartyNotices().end(),
                                                   [&](const ThirdPartyNotice& n) { return n.name == QString::fromUtf8(c.name); });
    EXPECT_FALSE(notice.version.isEmpty()) << "the build found no version";
    const QStringList lines = noticeText.split('\n');
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], notice.name);
    EXPECT_EQ(lines[1], QStringLiteral("版本：") + notice.version);
    EXPECT_EQ(lines[2], QStringLiteral("许可：") + notice.licence);
    EXPECT_FALSE(noticeText.contains(QStringLiteral("Format: https://www.debian.org"))) << noticeText.left(300).toStdString();
    EXPECT_FALSE(noticeText.contains(QStringLiteral("Upstream-Name:"))) << noticeText.left(300).toStdString();
    EXPECT_EQ(text->verticalScrollBar()->value(), 0) << "opened at its top";
    EXPECT_EQ(text->textCursor().position(), 0);
    const QPointer<QPlainTextEdit> shown(text);
    ASSERT_TRUE(AppModalRoute::closeWith(text));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown; }, 3000)) << "the dialog stayed";
  }
  EXPECT_EQ(thirdPartyNotices().size(), 7);
}

// A Debian copyright file reads as its notice: no format header, no comments, field text without
// its indent; any other file stays as it is, below the same head.
TEST(ThirdPartyNoticeTextTest, TheHeadThenTheTextWithoutTheDebianFormat) {
  const ThirdPartyNotice notice{"Inter", "界面西文字体", "OFL-1.1", "inter.txt", "4.0"};
  const QString head = QStringLiteral("Inter\n版本：4.0\n许可：OFL-1.1\n用途：界面西文字体\n\n");
  struct Case {
    const char* name;
    QString file;
    QString body;
  };
  for (const Case& c : {
           Case{"debian",
                "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
                "Upstream-Name: fonts-inter\nFiles-Excluded: docs/lab\n docs/samples\n\n"
                "# Removed files:\n# * docs\n\n"
                "Files: *\nCopyright: 2016-2022 The Inter Project Authors\nLicense: OFL-1.1\n\n"
                "License: OFL-1.1\n PREAMBLE\n The goals\n .\n   indented\n",
                "Files: *\nCopyright: 2016-2022 The Inter Project Authors\nLicense: OFL-1.1\n\n"
                "License: OFL-1.1\nPREAMBLE\nThe goals\n\n  indented\n"},
           Case{"plain", "MIT License\n\nCopyright (c) Microsoft Corporation\n", "MIT License\n\nCopyright (c) Microsoft Corporation\n"},
           Case{"format word in a plain file", "Format: free\n", "Format: free\n"},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(thirdPartyNoticeText(notice, c.file).toStdString(), (head + c.body).toStdString());
  }
  ThirdPartyNotice unknown = notice;
  unknown.version.clear();
  EXPECT_TRUE(thirdPartyNoticeText(unknown, "x").startsWith(QStringLiteral("Inter\n许可：OFL-1.1\n")));
}

}  // namespace
}  // namespace app
