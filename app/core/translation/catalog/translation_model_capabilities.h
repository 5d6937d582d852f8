#pragma once

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

#include "app/core/translation/catalog/translation_model_types.h"
#include "common/json.h"

namespace app {

// The languages one model offers and how each is named in the prompt.
class TranslationModelCapabilities {
 public:
  struct Params {
    std::vector<TranslationLanguageOption> languages;
    QString modelId;
    int officialLanguageCount = 0;
    QString officialSource;
    QString officialVersion;
    TranslationPromptFamily promptFamily = TranslationPromptFamily::hyMt2;
    QSet<QString> sourceCodes;
    QSet<QString> targetCodes;
  };
  explicit TranslationModelCapabilities(Params params) : p_(std::move(params)) {}

  const QString& modelId() const { return p_.modelId; }
  TranslationPromptFamily promptFamily() const { return p_.promptFamily; }
  const std::vector<TranslationLanguageOption>& languages() const { return p_.languages; }
  const QSet<QString>& sourceCodes() const { return p_.sourceCodes; }
  const QSet<QString>& targetCodes() const { return p_.targetCodes; }
  bool anyToAny() const { return true; }
  const QString& officialSource() const { return p_.officialSource; }
  const QString& officialVersion() const { return p_.officialVersion; }
  int officialLanguageCount() const { return p_.officialLanguageCount; }

  std::optional<TranslationLanguageOption> optionFor(const QString& code) const;
  // The first option whose code, prompt code, label or prompt name equals the trimmed text, ignoring case.
  std::optional<TranslationLanguageOption> optionForCode(const QString& text) const;
  std::optional<QString> codeFor(const QString& text) const;
  std::vector<TranslationLanguageOption> sources() const;
  std::vector<TranslationLanguageOption> targetsFor(const std::optional<QString>& source = std::nullopt) const;
  bool supports(const QString& source, const QString& target) const;

 private:
  Params p_;
};

// The capabilities of a model of that family, optionally kept to the given codes (table order).
TranslationModelCapabilities capabilitiesForModel(TranslationPromptFamily family, const QString& modelId,
                                                  const std::optional<QSet<QString>>& keep = std::nullopt);

}  // namespace app
