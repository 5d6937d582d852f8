// Test helper: "resolve" prints the installation id of the current user's identity folder;
// "hold" takes the identity lock, prints "locked" and waits to be killed.
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

#include "app/core/foundation/storage/installation_identity_store.h"
#include "common/wait_for_task.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  try {
    const app::InstallationIdentityStore store = app::InstallationIdentityStore::forCurrentUser();
    if (mode == "hold") {
      QDir().mkpath(store.identityFolder());
      const int fd = ::open(QFile::encodeName(store.identityFolder() + "/installation.lock").constData(),
                            O_WRONLY | O_APPEND | O_CREAT, 0600);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return 2;
      std::printf("locked\n");
      std::fflush(stdout);
      for (;;) ::pause();
    }
    app::InstallationIdentityStore copy = store;
    std::printf("%s\n", qPrintable(common::waitForTask(copy.resolve({}))));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
