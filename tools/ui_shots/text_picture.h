#pragma once

#include <QString>
#include <QTemporaryDir>

namespace app {

// A 640 x 200 white picture with two lines of 32-pixel text, saved in `folder`: its path.
QString saveTextPicture(const QTemporaryDir& folder, const QString& firstLine, const QString& secondLine);

}  // namespace app
