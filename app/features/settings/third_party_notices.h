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
  QString version;  // as the build found it; empty when it could not tell
};

// The components, in the order the About page lists them.
const QList<ThirdPartyNotice>& thirdPartyNotices();
// "<program folder>/data/notices", where the build copies the licence files.
QString installedNoticesFolder();

// What the notice dialog shows: the name, version and licence, then the file's full text. A Debian
// copyright file loses its format header and comments, and its indented field lines read as text.
QString thirdPartyNoticeText(const ThirdPartyNotice& notice, const QString& fileText);

}  // namespace app
