#pragma once

#include <QString>

namespace platform {

// The user's folders on Linux, following the XDG base-directory and user-dirs rules:
// application support is "$XDG_DATA_HOME/tolvane" (default ~/.local/share/tolvane);
// documents, pictures and downloads come from XDG_DOCUMENTS_DIR, XDG_PICTURES_DIR and
// XDG_DOWNLOAD_DIR when set in the environment, else from user-dirs.dirs, else ~/Documents,
// ~/Pictures and ~/Downloads; the temporary folder is the per-user private folder (0700).
// The application-support folder is created (0700) when missing; the user folders are not.
class PathProvider {
 public:
  static QString applicationFolderName() { return QStringLiteral("tolvane"); }

  QString applicationSupportDirectory() const;
  QString documentsDirectory() const;
  QString picturesDirectory() const;
  QString downloadsDirectory() const;
  QString temporaryDirectory() const;  // empty when no safe private folder can be had
};

}  // namespace platform
