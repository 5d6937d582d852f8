#pragma once

#include <QImage>

#include "app/core/annotation/sticky_template_catalog.h"

namespace app {

// The generated picture of one catalogue template: its category's scene, with colours, layout and
// motifs taken from the template's own id and name, so no two templates share a picture.
// 640 x 360 for the wide templates, 480 x 360 for the others.
QImage drawStickyTemplateArt(const StickyTemplateOption& option);

}  // namespace app
