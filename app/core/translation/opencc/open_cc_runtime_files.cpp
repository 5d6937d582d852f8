#include "app/core/translation/opencc/open_cc_runtime_files.h"

namespace app {

const QStringList& openCcRuntimeFiles() {
  static const QStringList files{
      QStringLiteral("bin/opencc"),
      QStringLiteral("share/opencc/s2twp.json"),
      QStringLiteral("share/opencc/tw2sp.json"),
      QStringLiteral("share/opencc/CJK_Compatibility_Ideographs.ocd2"),
      QStringLiteral("share/opencc/STPhrases.ocd2"),
      QStringLiteral("share/opencc/STPhrases_GeneratedFromRegionalPhrases.ocd2"),
      QStringLiteral("share/opencc/STCharacters.ocd2"),
      QStringLiteral("share/opencc/TWPhrases.ocd2"),
      QStringLiteral("share/opencc/TWVariantsPhrases.ocd2"),
      QStringLiteral("share/opencc/TWVariants.ocd2"),
      QStringLiteral("share/opencc/TSPhrases.ocd2"),
      QStringLiteral("share/opencc/TWPhrasesRev.ocd2"),
      QStringLiteral("share/opencc/TWVariantsRevPhrases.ocd2"),
      QStringLiteral("share/opencc/TWVariantsRev.ocd2"),
      QStringLiteral("share/opencc/TSCharactersExt.ocd2"),
      QStringLiteral("share/opencc/TSCharacters.ocd2"),
  };
  return files;
}

}  // namespace app
