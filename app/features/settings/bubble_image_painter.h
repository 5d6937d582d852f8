#pragma once

#include <QPainter>
#include <QRectF>
#include <QString>

#include "app/core/tool_windows/bubble/screenshot_bubble_appearance.h"

namespace app {

class BubbleImageCache;

// The bubble's image for an appearance, in the circle `disc`. The bubble window's own image
// control is not part of the settings pages: a bubble choice is the theme's disc with the bubble
// mark, a pet the theme's pet asleep, a custom image the user's picture once it has been decoded
// (a grey disc until then). "logo" and "blue" stand for the pet and the bubble of `themeId`.
void paintBubbleImage(QPainter& painter, const QRectF& disc, const ScreenshotBubbleAppearance& appearance,
                      const QString& themeId, BubbleImageCache& images);

}  // namespace app
