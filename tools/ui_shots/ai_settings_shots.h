#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace app {

// The cloud model, provider editor, model dialog, official links and model capability pages in
// both looks; `save` settles and writes the window.
void aiSettingsShots(const std::function<void(QWidget* window, const QString& name)>& save);

}  // namespace app
