#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "app/features/translation/translation_state.h"
#include "app/shared/widgets/model_picker/unified_model_card_data.h"
#include "app/features/translation/translation_gateway_types.h"

namespace app {

inline constexpr const char* kFastCloudTranslationCardId = "cloud/translation/tencent-tokenhub";
inline constexpr const char* kSmartCloudTranslationCardId = "cloud/translation/smart";
inline constexpr const char* kTokenHubPresetId = "tencent-tokenhub-cn";

// "cloud/translation/model/<provider>/<model>", both ids URI-component encoded.
QString cloudTranslationModelCardId(const QString& providerId, const QString& modelId);

// A cloud model the picker selects: provider, model id and the model's shown name.
struct CloudTranslationSelection {
  QString providerId;
  QString modelId;
  std::optional<QString> modelName;
  bool operator==(const CloudTranslationSelection&) const = default;
};

// The "翻译" tab of the picker: the catalog's local models, one card per translation model of each
// provider fit for smart translation, then the fast TokenHub card. `rows` are the gateway's cloud
// model rows.
std::vector<UnifiedModelCardData> translationPickerCards(const TranslationState& state,
                                                         const std::vector<TranslationCloudProviderRow>& rows);

// The smart cloud model a card id names, if a row fit for smart translation lists it.
std::optional<CloudTranslationSelection> cloudTranslationSelectionForCardId(
    const QString& cardId, const std::vector<TranslationCloudProviderRow>& rows);
// The cloud model "cloud/translation/smart" means: the state's own when its row still offers it,
// else the first ready provider's first translation model.
std::optional<CloudTranslationSelection> smartCloudModelForState(const TranslationState& state,
                                                                 const std::vector<TranslationCloudProviderRow>& rows);
// The first row of the TokenHub preset.
std::optional<TranslationCloudProviderRow> tokenHubRow(const std::vector<TranslationCloudProviderRow>& rows);

}  // namespace app
