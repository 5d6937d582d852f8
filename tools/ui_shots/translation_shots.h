#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace app {

// The translation tab over a scripted main window, light and dark: a translated picture, the same
// at the compact height, the model picker and a model's capability sheet.
void translationShots(const std::function<void(QWidget*, const QString&)>& save);

}  // namespace app
