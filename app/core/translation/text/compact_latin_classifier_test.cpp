// The compact Latin classifier: preparation, scoring rules and the decision margins.
#include <gtest/gtest.h>

#include "app/core/translation/text/compact_latin_language_classifier.h"
#include "app/core/translation/text/latin_folds.h"

namespace app {
namespace {

double scoreOf(const LatinScores& scores, const char* code) {
  for (const auto& [c, s] : scores) {
    if (c == QLatin1String(code)) return s;
  }
  return -1;
}

LatinScores scoresOf(const char* text) { return scorePreparedText(prepareLatinText(QString::fromUtf8(text))); }

TEST(CompactLatinClassifierTest, NamesALanguageOnlyWithAClearLead) {
  const CompactLatinVerdict german = CompactLatinLanguageClassifier::classifyText(QString::fromUtf8(
      "Die Einstellungen werden gespeichert und das Fenster wird nicht geschlossen, weil die Übersetzung läuft."));
  EXPECT_EQ(german.code, QString("de"));
  EXPECT_DOUBLE_EQ(german.confidence, 0.95);
  EXPECT_NEAR(scoreOf(german.scores, "de"), 22.3, 0.5);
  for (const char* other : {"en", "es", "fr", "pt"}) EXPECT_LE(scoreOf(german.scores, other), 1.5) << other;

  struct Case {
    const char* text;
    std::optional<QString> code;
  };
  const Case cases[] = {
      {"The files are ready and the window will close when you press the button.", QString("en")},
      {"Los archivos están guardados y la ventana se puede cerrar cuando quieras.", QString("es")},
      {"Les fichiers sont enregistrés et vous pouvez fermer la fenêtre maintenant.", QString("fr")},
      {"Os arquivos não foram salvos porque a conexão com o servidor caiu agora.", QString("pt")},
      {"the files are ready now", std::nullopt},  // 19 letters
      {"total normal hotel pizza menu", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CompactLatinLanguageClassifier::classifyText(QString::fromUtf8(c.text)).code, c.code) << c.text;
  EXPECT_EQ(CompactLatinLanguageClassifier::classifyText("the files are really ready").code, QString("en"));
}

// The case fold is Qt's full lower-case mapping once the special letters are folded, for every
// script: capitals of Latin, Greek, Cyrillic, Armenian and Deseret, caseless Han and Hangul.
TEST(CompactLatinClassifierTest, CaseFoldIsTheFullLowerCaseMappingAfterTheSpecialLetters) {
  const QString text = QString::fromUtf8("ÀÉÎÕÜ ŁŒŸ ΑΣΩ ДЖЯ ԱՔ Ǆǅ ẞ Ⓐ 𐐀𐐁 中文字 한국어 かな ABC xyz");
  EXPECT_EQ(foldLatinCase(text), text.toLower());
  EXPECT_EQ(foldLatinCase(QString::fromUtf8("\u0130\u0131\u212A\u212B\uFF21\uFF5A")), QString::fromUtf8("iik\u00E5az"));
  EXPECT_EQ(foldLatinCase(QString(QChar(0xD800)) + "A"), QString(QChar(0xFFFD)) + "a") << "a lone surrogate";
}

TEST(CompactLatinClassifierTest, ScoringRules) {
  for (const auto& [code, score] : scoresOf("total normal hotel pizza")) EXPECT_EQ(score, 0.0) << code.toStdString();
  // ß stays in the token while the profile word holds "ss".
  EXPECT_EQ(scoreOf(scoresOf("groß"), "de"), 1.0);  // the letter ß alone
  EXPECT_DOUBLE_EQ(scoreOf(scoresOf("gross"), "de"), 0.7);
  EXPECT_EQ(prepareLatinText(QString::fromUtf8("L'homme d’accord qu'il")).elisionCount, 2);
  EXPECT_EQ(prepareLatinText(QString::fromUtf8("l'a d'b j'c m'd")).elisionCount, 4);
  EXPECT_DOUBLE_EQ(scoreOf(scoresOf("l'a d'b j'c m'd"), "fr") - scoreOf(scoresOf("la db jc md"), "fr"), 0.7 * 3);
  EXPECT_EQ(scoreOf(scoresOf("bring"), "en"), 0.0);
  EXPECT_DOUBLE_EQ(scoreOf(scoresOf("string"), "en"), 0.8);
  EXPECT_EQ(prepareLatinText(QString::fromUtf8("İSTANBUL Ｋ")).tokens, (QStringList{"istanbul", "k"}));
  EXPECT_EQ(foldLatinFeatureDiacritics(QString::fromUtf8("schließen")), "schliessen");
  EXPECT_EQ(foldLatinSurfaceDiacritics(QString::fromUtf8("schließen")), QString::fromUtf8("schließen"));

  const LatinScores tie{{"en", 3.0}, {"de", 3.0}, {"fr", 1.0}};
  EXPECT_EQ(rankedScores(tie).front().first, "de");
  EXPECT_DOUBLE_EQ(confidenceForGap(2.0, 0.35), 0.8);
  EXPECT_DOUBLE_EQ(confidenceForGap(6.0, 0.5), 0.95);
  EXPECT_DOUBLE_EQ(confidenceForGap(9.0, 1.0), 0.95);
  EXPECT_LT(confidenceForGap(2.0, 0.3), 0.8);
}

}  // namespace
}  // namespace app
