// The whole-program fixture for tests that recognise text: the real small OCR model in a private
// models root, read by the real inference worker of this build.
#pragma once

#include <QTemporaryDir>

#include "app/core/ocr/local/ocr_test_support.h"
#include "app/main/testing/app_program_fixture.h"

namespace app {

class LocalOcrProgramTest : public CaptureProgramTest {
 protected:
  void SetUp() override {
    CaptureProgramTest::SetUp();
    QString why;
    ASSERT_FALSE(testing::installSmallOcrModel(models.path(), &why).isEmpty()) << why.toStdString();
    qputenv("TOLVANE_MODELS_ROOT", models.path().toUtf8());
    qputenv("QUORVEL_INFERENCE_WORKER", (qEnvironmentVariable("TOLVANE_BIN_DIR") + "/tolvane_inference_worker").toUtf8());
  }
  void TearDown() override {
    qunsetenv("TOLVANE_MODELS_ROOT");
    qunsetenv("QUORVEL_INFERENCE_WORKER");
  }

  QTemporaryDir models;
};

}  // namespace app
