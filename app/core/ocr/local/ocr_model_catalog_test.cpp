#include "app/core/ocr/local/ocr_model_catalog.h"

#include <gtest/gtest.h>

#include "app/core/ocr/local/ocr_recognize_message.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

TEST(OcrModelCatalog, SelectionAndPipelineIds) {
  EXPECT_EQ(OcrModelCatalog::pipelineIdFor("chinese-enhanced"), "ocr/ppocrv5-server");
  EXPECT_EQ(OcrModelCatalog::pipelineIdFor("fast-zh"), "ocr/ppocrv6-small");  // only migrate knows old ids
  EXPECT_EQ(OcrModelCatalog::pipelineIdFor(""), "ocr/ppocrv6-small");
  EXPECT_EQ(OcrModelCatalog::selectionIdFor("ocr/ppocrv6-medium"), "high-accuracy");
  EXPECT_EQ(OcrModelCatalog::selectionIdFor("ocr/unknown"), "standard");
  EXPECT_EQ(OcrModelCatalog::choices().size(), 3u);
  EXPECT_EQ(displayName(OcrModelChoice::chineseEnhanced), QString::fromUtf8("中文增强"));
}

TEST(OcrModelCatalog, MigrationOfStoredIds) {
  EXPECT_FALSE(OcrModelChoices::fromSelectionId("Standard"));
  struct Case {
    std::optional<QString> stored;
    OcrModelChoice choice;
  };
  const Case cases[] = {
      {"Standard", OcrModelChoice::standard},         {"rapidocr-mobile", OcrModelChoice::standard},
      {"fast", OcrModelChoice::standard},             {"rapidocr-server", OcrModelChoice::highAccuracy},
      {"high-accuracy", OcrModelChoice::highAccuracy}, {"chinese-enhanced", OcrModelChoice::chineseEnhanced},
      {std::nullopt, OcrModelChoice::standard},
  };
  for (const auto& c : cases) EXPECT_EQ(OcrModelChoices::migrate(c.stored), c.choice);
}

TEST(OcrFailureMessages, CodesAndSanitising) {
  const QString failed = QString::fromUtf8("OCR 识别失败，请重试。");
  EXPECT_EQ(ocrFailureMessageForReplyCode(common::Json(3)), failed);
  EXPECT_EQ(ocrFailureMessageForReplyCode(common::Json()), failed);
  EXPECT_EQ(ocrFailureMessageForCode(QStringLiteral("nope")), failed);
  EXPECT_EQ(ocrFailureMessageForCode(QStringLiteral("inferenceSessionLost")),
            QString::fromUtf8("OCR 模型会话已失效，请重新识别。"));
  const QString timedOut = QString::fromUtf8("当前选区识别超时，请重试。");
  EXPECT_EQ(sanitizeOcrFailureMessage(timedOut), timedOut);
  EXPECT_EQ(sanitizeOcrFailureMessage(QStringLiteral("C:\\secret path failed")), failed);
  EXPECT_EQ(sanitizeOcrFailureMessage(std::nullopt), failed);
}

}  // namespace
}  // namespace app
