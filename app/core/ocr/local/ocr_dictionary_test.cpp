#include "app/core/ocr/local/ocr_dictionary.h"

#include <gtest/gtest.h>

#include "app/core/ocr/local/ocr_model_contract.h"

namespace app {
namespace {

TEST(OcrDictionary, LinesWithAndWithoutAFinalBreak) {
  const QStringList expected{"a", " b", "中", " "};
  EXPECT_EQ(parseOcrDictionary("a\n b\n\xE4\xB8\xAD"), expected);
  EXPECT_EQ(parseOcrDictionary("a\n b\n\xE4\xB8\xAD\n"), expected);
  EXPECT_EQ(parseOcrDictionary("a\r\n b\r\n\xE4\xB8\xAD\r\n"), expected);
  EXPECT_EQ(parseOcrDictionary("\n"), (QStringList{"", " "}));  // one empty class, then the space
  EXPECT_EQ(parseOcrDictionary("a\n\n"), (QStringList{"a", "", " "}));  // only one empty piece dropped
}

TEST(OcrDictionary, EmptyOrMissingFilesBreakTheContract) {
  try {
    parseOcrDictionary("");
    FAIL();
  } catch (const OcrModelContractFailure& failure) {
    EXPECT_EQ(failure.message().toStdString(), "empty OCR dictionary");
  }
  try {
    readOcrDictionary("/no/such/keys.txt");
    FAIL();
  } catch (const OcrModelContractFailure& failure) {
    EXPECT_EQ(failure.message().toStdString(), "missing OCR dictionary /no/such/keys.txt");
  }
}

}  // namespace
}  // namespace app
