#pragma once

#include <QString>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/shared/widgets/model_picker/unified_model_card_data.h"
#include "app/core/ocr/local/ocr_model_catalog.h"
#include "app/features/ocr/ocr_controller.h"
#include "app/features/ocr/ocr_state.h"
#include "app/features/ocr/ocr_gateway_types.h"

namespace app {

inline constexpr const char* kProfessionalOcrCardId = "cloud/ocr/tencent-professional";

// "cloud/ocr/model/<provider>/<model>", both ids URI-component encoded.
QString cloudOcrModelCardId(const QString& providerId, const QString& cloudModelId);

// Chooses the cloud model a picker card names: the professional service, or the one of `options`
// whose card it is; a card it does not know chooses nothing.
QCoro::Task<void> selectCloudOcrCard(OcrController& controller, QString cardId, std::vector<CloudOcrModelOption> options,
                                     bool recognizeCurrent);

// What the picker offers beside the local models.
struct OcrCloudOffer {
  std::vector<CloudOcrModelOption> options;  // intelligent tier
  bool professionalReady = false;
  std::optional<QString> professionalName;
};

// The local cards in catalog order, one card per cloud option, then the professional card;
// `entries` are the main window's model cards ("ocr.modelsRequested").
std::vector<UnifiedModelCardData> buildOcrModelCards(const std::vector<OcrModelStatusEntry>& entries,
                                                     const OcrState& state, const OcrCloudOffer& cloud);

// The cards brought up to date with the state's model status; none when no card changed.
std::optional<std::vector<UnifiedModelCardData>> syncOcrModelCards(const std::vector<UnifiedModelCardData>& cards,
                                                                   const OcrState& state);

}  // namespace app
