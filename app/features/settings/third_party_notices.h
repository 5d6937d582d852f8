#pragma once

#include <QList>
#include <QString>

namespace app {

// One component the program ships or runs on, and the licence file the build puts beside it.
struct ThirdPartyNotice {
  QString name;     // "Qt 6"
  QString use;      // what the program uses it for
  QString licence;  // the licence's short name
  QString file;     // the file's name in the notices folder
};

// The components, in the order the About page lists them.
const QList<ThirdPartyNotice>& thirdPartyNotices();
// "<program folder>/data/notices", where the build copies the licence files.
QString installedNoticesFolder();

}  // namespace app
