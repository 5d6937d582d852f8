// The first Secret Service read of a fresh process, as the first cloud request of a run meets it
// (its API key), and a second one. Prints both in ms; run it under scripts/test-session, several
// times (secret_first_read.sh), so each run is a fresh process. Usage: secret_first_read_probe
// [ms]: the first read comes that long after the store is made (the event loop runs meanwhile).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "platform/plugins/secure_storage/secure_storage.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  auto* storage = new platform::SecureStorage();
  if (argc > 1) {
    QEventLoop waiting;
    QTimer::singleShot(std::atoi(argv[1]), &waiting, &QEventLoop::quit);
    waiting.exec();
  }
  const auto timed = [storage] {
    QElapsedTimer clock;
    clock.start();
    QFuture<platform::SecureStorageResult> read = storage->read(QStringLiteral("tolvane.bench.absentKey"));
    read.waitForFinished();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (!read.result().ok) std::fprintf(stderr, "%s\n", qPrintable(read.result().error));
    return ms;
  };
  const double first = timed();
  const double second = timed();
  std::printf("%.2f %.2f\n", first, second);
  delete storage;
  return 0;
}
