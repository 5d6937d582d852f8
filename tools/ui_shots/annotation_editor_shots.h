#pragma once

#include <QImage>
#include <QString>

#include <functional>

namespace app {

// The annotation editor as a tab of a tool-group window, light and dark: several kinds of mark
// with the sequence panel open, then the rectangle tool's style panel.
void annotationEditorShots(const std::function<void(const QImage&, const QString&)>& write);

}  // namespace app
