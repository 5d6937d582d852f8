#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <vector>


namespace app {

// What the application may use a provider or a model for.
enum class CloudCapability { aiChat, ocr, translation };
// The older, single vocabulary of a model's abilities.
enum class CloudModelCapability { textInput, imageInput, ocr, translation, aiChat };
// What a model can do in an AI chat.
enum class AiModelCapability { textInput, imageInput, browserSearch, toolCalling };
enum class CloudModelCatalogSource { remote, bundled };

// A set that keeps insertion order, as the stored capability lists do.
template <typename E>
class CapabilitySet {
 public:
  CapabilitySet() = default;
  CapabilitySet(std::initializer_list<E> values) {
    for (E v : values) insert(v);
  }
  bool contains(E value) const { return std::find(values_.begin(), values_.end(), value) != values_.end(); }
  void insert(E value) {
    if (!contains(value)) values_.push_back(value);
  }
  void remove(E value) { values_.erase(std::remove(values_.begin(), values_.end(), value), values_.end()); }
  bool empty() const { return values_.empty(); }
  auto begin() const { return values_.begin(); }
  auto end() const { return values_.end(); }
  bool operator==(const CapabilitySet&) const = default;

 private:
  std::vector<E> values_;
};

using CloudCapabilities = CapabilitySet<CloudCapability>;
using CloudModelCapabilitySet = CapabilitySet<CloudModelCapability>;
using AiModelCapabilities = CapabilitySet<AiModelCapability>;

QString capabilityName(CloudCapability value);
QString capabilityName(CloudModelCapability value);
QString capabilityName(AiModelCapability value);
QString capabilityName(CloudModelCatalogSource value);

// The value whose stored name equals the text; none for other texts.
std::optional<CloudCapability> cloudCapabilityFromName(const QString& name);
std::optional<CloudModelCapability> cloudModelCapabilityFromName(const QString& name);
std::optional<AiModelCapability> aiModelCapabilityFromName(const QString& name);

// Drops translation without declared text input and OCR without declared image input.
CloudModelCapabilitySet normalizeCloudModelCapabilities(const CloudModelCapabilitySet& capabilities,
                                                        const QStringList& inputTypes);
bool isLegacyCloudModelId(const QString& modelId);
CloudCapabilities legacyApplications(const CloudModelCapabilitySet& capabilities);
AiModelCapabilities legacyAiCapabilities(const CloudModelCapabilitySet& capabilities);

}  // namespace app
