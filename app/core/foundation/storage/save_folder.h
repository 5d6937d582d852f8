#pragma once

#include <QString>

#include <vector>

namespace app {

// The user's own picture folders (XDG); `pictures` may be empty where there is none.
struct UserPictureFolders {
  QString pictures;
  QString documents;
};

// The default folder's display text in "settings.saveDir"; it stands for the default.
inline QString defaultSaveDirLabel() { return QStringLiteral("系统图片/Tolvane"); }

// The folder that "settings.saveDir" names: an absolute folder as is, a relative one under
// Documents, the default label or an empty setting the Pictures folder's Tolvane (Documents/Tolvane
// where there is no Pictures folder). The overlay and the image exports share it.
QString resolveSaveFolder(const QString& configured, const UserPictureFolders& folders);

// The folders captures are written to: the user's private temporary folder (desktop pictures and
// tool-input crops) and the save folder of "settings.saveDir" (`configured`).
std::vector<QString> captureFolders(const QString& configured, const UserPictureFolders& folders);

}  // namespace app
