#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "app/core/foundation/storage/save_folder.h"

namespace app {

class Prefs;

// The export folder for PNG files. Reloads the preferences before each resolution so a folder
// chosen in another engine is used at once.
class ImageOutputStore {
 public:
  // The export folder follows resolveSaveFolder; not created here.
  ImageOutputStore(Prefs& prefs, UserPictureFolders folders);

  QString directory() const;  // throws StateError
  QString path(const QString& name, const std::optional<QString>& requestedName = std::nullopt) const;
  // Creates the folder, writes (replacing) and returns the path; throws FileSystemError.
  QString savePng(const QByteArray& bytes, const QString& name) const;

 private:
  Prefs& prefs_;
  UserPictureFolders folders_;
};

}  // namespace app
