#include "platform/system/desktop_entries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace platform::system {
namespace {

// Two data folders of entries written by each test; the environment is put back afterwards.
class DesktopEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) saved_.append(qgetenv(name));
    for (const char* name : kVariables) qunsetenv(name);
    ASSERT_TRUE(QDir(home_.path()).mkpath("applications/sub"));
    ASSERT_TRUE(QDir(system_.path()).mkpath("applications"));
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    qputenv("XDG_DATA_DIRS", system_.path().toUtf8());
  }
  void TearDown() override {
    for (int i = 0; i < std::ssize(kVariables); ++i) {
      if (saved_[i].isNull()) qunsetenv(kVariables[i]);
      else qputenv(kVariables[i], saved_[i]);
    }
  }
  static void writeFile(const QTemporaryDir& root, const QString& relative, const QString& text) {
    QFile file(root.filePath("applications/" + relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
  }
  static void write(const QTemporaryDir& root, const QString& relative, const QString& body) {
    writeFile(root, relative, "[Desktop Entry]\nType=Application\n" + body);
  }
  static QString nameOf(const QString& wanted) {
    const auto entry = findDesktopEntry(wanted);
    return entry ? entry->id : QStringLiteral("(none)");
  }

  static constexpr const char* kVariables[] = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  QList<QByteArray> saved_;
  QTemporaryDir home_;
  QTemporaryDir system_;
};

TEST(DesktopEntryLocalesTest, MostSpecificFirstLanguageListBeforeTheLocale) {
  const struct {
    const char* language;
    const char* lcAll;
    const char* lang;
    QStringList locales;
  } rows[] = {
      {"", "", "zh_CN.UTF-8", {"zh_CN", "zh"}},
      {"", "", "sr_RS.UTF-8@latin", {"sr_RS@latin", "sr_RS", "sr@latin", "sr"}},
      {"", "de_AT.UTF-8", "zh_CN.UTF-8", {"de_AT", "de"}},
      {"fr:en_GB", "", "zh_TW.UTF-8", {"fr", "en_GB", "en", "zh_TW", "zh"}},
      {"", "", "C.UTF-8", {}},
      {"", "", "POSIX", {}},
  };
  for (const auto& row : rows) {
    qputenv("LANGUAGE", row.language);
    qputenv("LC_ALL", row.lcAll);
    qputenv("LANG", row.lang);
    qunsetenv("LC_MESSAGES");
    EXPECT_EQ(desktopEntryLocales(), row.locales) << row.language << " / " << row.lcAll << " / " << row.lang;
  }
  for (const char* name : {"LANGUAGE", "LC_ALL", "LANG"}) qunsetenv(name);
}

TEST_F(DesktopEntriesTest, NamesFollowTheUsersLanguageAndEveryNameFindsTheEntry) {
  write(home_, "org.example.Calc.desktop",
        "Name=Calculator\nName[zh_CN]=计算器\nName[zh_TW]=計算機\nName[de]=Rechner\nExec=calc %U\n");
  write(home_, "org.example.Clock.desktop", "Name=Clock\nName[de]=Uhr\nExec=clock\n");

  qputenv("LANG", "zh_CN.UTF-8");
  auto calc = findDesktopEntry(QStringLiteral("计算器"));
  ASSERT_TRUE(calc);
  EXPECT_EQ(calc->name, "计算器");
  EXPECT_EQ(calc->otherNames, QStringList({"Calculator", "Rechner", "計算機"}));
  EXPECT_EQ(calc->program, "calc");
  // The untranslated name and another language's name still find it.
  EXPECT_EQ(nameOf("calculator"), "org.example.Calc.desktop");
  EXPECT_EQ(nameOf("計算機"), "org.example.Calc.desktop");
  EXPECT_EQ(nameOf("rechn"), "org.example.Calc.desktop");

  // A locale without its own translation takes the language's, then the untranslated one.
  qputenv("LANG", "de_CH.UTF-8");
  EXPECT_EQ(findDesktopEntry(QStringLiteral("org.example.Calc"))->name, "Rechner");
  qputenv("LANG", "fr_FR.UTF-8");
  EXPECT_EQ(findDesktopEntry(QStringLiteral("org.example.Calc.desktop"))->name, "Calculator");
}

TEST_F(DesktopEntriesTest, TheUsersOwnNameWinsOverAnotherLanguagesName) {
  // "Uhr" is the German name of one entry and the English name of another.
  write(home_, "clock.desktop", "Name=Clock\nName[de]=Uhr\nExec=clock\n");
  write(home_, "uhr.desktop", "Name=Uhr\nExec=uhr\n");
  qputenv("LANG", "en_US.UTF-8");
  EXPECT_EQ(nameOf("uhr"), "uhr.desktop");
  // In German both are called Uhr: either is the user's own name for it.
  qputenv("LANG", "de_DE.UTF-8");
  const auto found = findDesktopEntry(QStringLiteral("Uhr"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "Uhr");
}

TEST_F(DesktopEntriesTest, HiddenEntriesAndShadowedIdsAreLeftOut) {
  write(home_, "shadow.desktop", "Name=Home Copy\nExec=home-copy\n");
  write(system_, "shadow.desktop", "Name=System Copy\nExec=system-copy\n");
  write(home_, "sub/tool.desktop", "Name=Sub Tool\nExec=\"/opt/my tool/run\" --x\nPath=/opt\n");
  write(home_, "nodisplay.desktop", "Name=Quiet\nNoDisplay=true\nExec=quiet\n");
  write(home_, "hidden.desktop", "Name=Gone\nHidden=true\nExec=gone\n");
  writeFile(home_, "link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.org\n");
  writeFile(home_, "other-group.desktop", "[Desktop Action new]\nType=Application\nName=Action\nExec=action\n");
  write(home_, "broken.desktop", "Name=Broken\nExec=\"unterminated\n");

  QStringList ids;
  for (const DesktopEntry& entry : listDesktopEntries()) ids << entry.id;
  ids.sort();
  EXPECT_EQ(ids, QStringList({"shadow.desktop", "sub-tool.desktop"}));
  EXPECT_EQ(findDesktopEntry(QStringLiteral("shadow"))->program, "home-copy");
  EXPECT_EQ(nameOf("system copy"), "(none)");
  const auto tool = findDesktopEntry(QStringLiteral("sub-tool"));
  ASSERT_TRUE(tool);
  EXPECT_EQ(tool->program, "/opt/my tool/run");
  EXPECT_EQ(tool->arguments, QStringList({"--x"}));
  EXPECT_EQ(tool->workingDirectory, "/opt");
  EXPECT_EQ(nameOf("quiet"), "(none)");
  EXPECT_EQ(nameOf("   "), "(none)");
}

TEST_F(DesktopEntriesTest, TheScanStopsAtItsFileLimit) {
  for (int i = 0; i < 30; ++i) write(home_, QStringLiteral("app%1.desktop").arg(i), QStringLiteral("Name=App %1\nExec=app\n").arg(i));
  EXPECT_EQ(listDesktopEntries(std::chrono::milliseconds(2000), 10).size(), 10);
  EXPECT_EQ(listDesktopEntries().size(), 30);
}

}  // namespace
}  // namespace platform::system
