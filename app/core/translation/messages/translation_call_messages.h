#pragma once
// The typed halves of the translation messages that carry an id, a list or nothing: their codecs.

#include <QString>

#include <optional>
#include <vector>

#include "app/core/translation/messages/translation_status.h"
#include "common/json.h"

namespace app {

// "translation.cancelRequested": stops the translation of this request id (never blank).
struct TranslationCancelRequest {
  QString requestId;
};
struct TranslationCancelReply {
  bool cancelled = true;
};

// "translation.pairsRequested": the directions of a profile (none: the regular one).
struct TranslationPairsRequest {
  std::optional<TranslationQualityProfile> profile;  // an unknown name reads as regular
};
struct TranslationPairsReply {
  std::vector<TranslationPairStatus> pairs;
};

// "translation.profilesRequested".
struct TranslationProfilesReply {
  std::vector<TranslationProfileStatus> profiles;
};

// "translation.modelsRequested": one entry per catalog model. The entries are the model rows of the
// main window (open maps) with the catalog's keys over them: read here, kept whole in `wireMap`.
struct TranslationModelsReply {
  std::vector<TranslationModelStatusEntry> models;
  common::Json wireMap;
};

// A model action ("translation.model{Download,Retry,Cancel,Uninstall}Requested") on this model id.
struct TranslationModelRequest {
  QString modelId;
};
struct TranslationModelAccepted {
  bool accepted = true;
};

// "translation.filePrefetchRequested": warms the files of this model (none when "modelId" is no text).
struct TranslationPrefetchRequest {
  std::optional<QString> modelId;
};

// A missing, non-text or blank id fails "TRANSLATION_BAD_REQUEST_ID" (a ChannelError, no message).
TranslationCancelRequest decodeTranslationCancelRequest(const common::Json& payload);
common::Json encodeTranslationCancelRequest(const TranslationCancelRequest& request);
TranslationCancelReply decodeTranslationCancelReply(const common::Json& reply);
common::Json encodeTranslationCancelReply(const TranslationCancelReply& reply);

TranslationPairsRequest decodeTranslationPairsRequest(const common::Json& payload);
common::Json encodeTranslationPairsRequest(const TranslationPairsRequest& request);
// Each entry {"source", "target", "via": null, "available", "installed", "direct"}; a reader takes the
// map entries of "pairs" (names missing read as empty, flags as false) and nothing without a list.
TranslationPairsReply decodeTranslationPairsReply(const common::Json& reply);
common::Json encodeTranslationPairsReply(const TranslationPairsReply& reply);

// Each entry {"code", "modelId", "specVerified", "installed", "available"}; a reader takes the map
// entries of "profiles" that have a text "code".
TranslationProfilesReply decodeTranslationProfilesReply(const common::Json& reply);
common::Json encodeTranslationProfilesReply(const TranslationProfilesReply& reply);

TranslationModelsReply decodeTranslationModelsReply(const common::Json& reply);
common::Json encodeTranslationModelsReply(const TranslationModelsReply& reply);
// One status entry (a map) read.
TranslationModelStatusEntry decodeTranslationModelStatusEntry(const common::Json& entry);

// A missing, non-text or blank id fails "TRANSLATION_BAD_MODEL_ID".
TranslationModelRequest decodeTranslationModelRequest(const common::Json& payload);
common::Json encodeTranslationModelRequest(const TranslationModelRequest& request);
TranslationModelAccepted decodeTranslationModelAccepted(const common::Json& reply);
common::Json encodeTranslationModelAccepted(const TranslationModelAccepted& reply);

TranslationPrefetchRequest decodeTranslationPrefetchRequest(const common::Json& payload);
common::Json encodeTranslationPrefetchRequest(const TranslationPrefetchRequest& request);
// {"ok": false, "code": "packageMissing", "stage": "disk"} for a model that is not installed, else
// {"ok" (every file present), "stage": "disk", "modelId"}.
TranslationPrefetchOutcome decodeTranslationPrefetchReply(const common::Json& reply);
common::Json encodeTranslationPrefetchReply(const TranslationPrefetchOutcome& outcome);

}  // namespace app
