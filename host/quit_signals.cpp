#include "host/quit_signals.h"

#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace host {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int quitPipe[2] = {-1, -1};

void onQuitSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(quitPipe[1], &byte, 1);
  errno = saved;
}

void restoreDefaults() {
  for (const int number : kSignals) std::signal(number, SIG_DFL);
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
  if (quitPipe[0] >= 0 || ::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = &onQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : kSignals) ::sigaction(number, &action, nullptr);
  notifier_ = std::make_unique<QSocketNotifier>(quitPipe[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    while (::read(quitPipe[0], bytes, sizeof bytes) > 0) {
    }
    restoreDefaults();
    notifier_->setEnabled(false);
    // Not quit(): that asks every window to close, and the main window refuses (it goes to the tray).
    QCoreApplication::exit(0);
  });
}

QuitSignals::~QuitSignals() {
  if (!notifier_) return;
  restoreDefaults();
  notifier_.reset();
  ::close(quitPipe[0]);
  ::close(quitPipe[1]);
  quitPipe[0] = quitPipe[1] = -1;
}

}  // namespace host
