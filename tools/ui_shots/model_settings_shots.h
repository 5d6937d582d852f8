#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace app {

// The local models page in both looks, with a pending move of the models root; `save` settles and
// writes the window.
void modelSettingsShots(const std::function<void(QWidget* window, const QString& name)>& save);

}  // namespace app
