#pragma once

#include "app/core/annotation/mark_enums.h"

#include <QList>
#include <QString>

#include <optional>

namespace app {

struct StickyTemplateOption {
  QString id;
  QString label;
  std::optional<QString> assetPath;
  std::optional<QString> imagePath;

  bool operator==(const StickyTemplateOption&) const = default;
};

inline constexpr auto kStickyUploadOptionId = "custom-upload";

// The 72 pictures in catalogue order, then the upload option.
const QList<StickyTemplateOption>& stickyTemplateCatalog();
// The 72 pictures alone.
const QList<StickyTemplateOption>& stickyTemplatePictures();
std::optional<StickyTemplateOption> stickyTemplateOptionFor(const std::optional<QString>& id);
StickyTemplateCategory stickyTemplateCategoryFor(const StickyTemplateOption& option);

}  // namespace app
