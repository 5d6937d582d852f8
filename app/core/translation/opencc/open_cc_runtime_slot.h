#pragma once

#include <memory>

#include <QString>

#include "app/core/translation/opencc/translation_open_cc_converter.h"

namespace app {

// The service's one converter: found on first use and kept; a failed search is repeated by the
// next conversion.
class OpenCcRuntimeSlot {
 public:
  explicit OpenCcRuntimeSlot(QString runtimeFolder);

  // The kept converter, or a new load of the runtime folder; throws the load's OpenCcConversionError.
  std::shared_ptr<TranslationOpenCcConverter> ensure();

 private:
  QString runtimeFolder_;
  std::shared_ptr<TranslationOpenCcConverter> loaded_;
};

}  // namespace app
