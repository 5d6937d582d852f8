#include "app/core/translation/opencc/open_cc_runtime_slot.h"

#include "app/core/translation/opencc/translation_open_cc_runtime.h"

namespace app {

OpenCcRuntimeSlot::OpenCcRuntimeSlot(QString runtimeFolder) : runtimeFolder_(std::move(runtimeFolder)) {}

std::shared_ptr<TranslationOpenCcConverter> OpenCcRuntimeSlot::ensure() {
  if (!loaded_) loaded_ = TranslationOpenCcRuntime::load(runtimeFolder_);
  return loaded_;
}

}  // namespace app
