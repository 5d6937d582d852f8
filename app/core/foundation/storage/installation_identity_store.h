#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace app {

// One namespace of earlier builds' secure storage: folder names under the config folder.
struct LegacyNamespace {
  QString company;
  QString product;
};

// Owns the installation id: "installation-id" in the identity folder, created once and never
// replaced, shared by every engine and process of the user through an exclusive lock on
// "installation.lock".
class InstallationIdentityStore {
 public:
  using IdReader = std::function<QCoro::Task<std::optional<QString>>()>;
  // Unprotects an earlier build's secure storage file; nullopt when it cannot. Protected files
  // of earlier builds do not exist on Linux, so the default refuses.
  using Unprotect = std::function<std::optional<QByteArray>(const QByteArray&)>;

  static constexpr int kMaxIdLength = 128;
  static const QList<LegacyNamespace>& defaultNamespaces();
  // The secure storage data file inside a namespace folder.
  static QString legacyFileName() { return QStringLiteral("secure_storage.dat"); }

  InstallationIdentityStore(QString identityFolder, IdReader legacyReader);

  // The store of the current user: "<XDG config folder>/Tolvane/identity". Throws StateError
  // "无法定位设备标识存储目录" when no absolute config folder can be found.
  static InstallationIdentityStore forCurrentUser(Unprotect unprotect = {});
  // $XDG_CONFIG_HOME, else $HOME/.config; empty when neither gives an absolute path.
  static QString configFolder();

  const QString& identityFolder() const { return folder_; }

  // Waits for the lock off the GUI thread; throws StateError or FileSystemError.
  QCoro::Task<QString> resolve(IdReader secureReader);

  // The first non-blank id of the namespaces, untrimmed; throws StateError "无法迁移旧设备标识"
  // for a file that cannot be unprotected or decoded.
  static std::optional<QString> readLegacy(const QString& configFolder, const Unprotect& unprotect,
                                           const QList<LegacyNamespace>& namespaces = defaultNamespaces());
  // Every id found, trimmed, in namespace order without repeats; unreadable namespaces skipped.
  static QStringList readNamespaceIds(const Unprotect& unprotect = {});

 private:
  QString folder_;
  IdReader legacyReader_;
};

}  // namespace app
