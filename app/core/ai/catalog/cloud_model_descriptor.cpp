#include "app/core/ai/catalog/cloud_model_descriptor.h"

namespace app {

CloudCapabilities CloudModelDescriptor::applicationCapabilities() const {
  return declaredApplicationCapabilities ? *declaredApplicationCapabilities : legacyApplications(capabilities);
}

AiModelCapabilities CloudModelDescriptor::aiCapabilities() const {
  return declaredAiCapabilities ? *declaredAiCapabilities : legacyAiCapabilities(capabilities);
}

}  // namespace app
