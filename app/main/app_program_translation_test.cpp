// The real host program with this module: the main window starts its local translation service over
// the models root, next to the OCR service, without a failure in its log.
#include "app/main/app_program_fixture.h"

namespace app {
namespace {

class TranslationProgramTest : public AppProgramTest {
 protected:
  void SetUp() override {
    AppProgramTest::SetUp();
    ASSERT_TRUE(models.isValid());
    qputenv("TOLVANE_MODELS_ROOT", models.path().toUtf8());
  }
  void TearDown() override { qunsetenv("TOLVANE_MODELS_ROOT"); }

  QTemporaryDir models;
};

TEST_F(TranslationProgramTest, TheMainWindowStartsItsTranslationServiceOverTheModelsRoot) {
  QProcess* process = program.start();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  const QString started = QStringLiteral("local translation service started over ") + models.path();
  EXPECT_TRUE(waitUntil([&] { return program.log().contains(started); }, 20000)) << program.log().toStdString();
  EXPECT_FALSE(program.log().contains(QStringLiteral("the translation service did not start"))) << program.log().toStdString();
  EXPECT_EQ(process->state(), QProcess::Running);
}

}  // namespace
}  // namespace app
