#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace app {

class Prefs;

// The export folder for PNG files. Reloads the preferences before each resolution so a folder
// chosen in another engine is used at once.
class ImageOutputStore {
 public:
  // The default folder's display text in "settings.saveDir"; it stands for the default.
  static QString defaultSaveDirLabel() { return QStringLiteral("系统图片/Tolvane"); }

  // `picturesFolder`: the user's pictures folder (XDG); the default export folder is
  // "<pictures>/Tolvane". Not created here.
  ImageOutputStore(Prefs& prefs, QString picturesFolder);

  QString directory() const;  // throws StateError
  QString path(const QString& name, const std::optional<QString>& requestedName = std::nullopt) const;
  // Creates the folder, writes (replacing) and returns the path; throws FileSystemError.
  QString savePng(const QByteArray& bytes, const QString& name) const;

 private:
  Prefs& prefs_;
  QString pictures_;
};

}  // namespace app
