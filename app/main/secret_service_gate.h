#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace platform {
class SecureStorage;
}

namespace app {

class AppRouter;
struct PageUnavailableReason;

// Why a page that keeps `stored` in the Secret Service cannot run in a program started without
// its secure storage plug-in. Nothing in the program helps, so it offers no button.
PageUnavailableReason secureStorageMissing(const QString& stored);

// The settings pages that keep their data in the Secret Service: while it does not answer, such a
// page says so and what to do, and its button asks again and opens the page once it answers.
class SecretServiceGate : public QObject {
  Q_OBJECT
 public:
  // No storage: the program has no way to the Secret Service at all.
  SecretServiceGate(platform::SecureStorage* storage, std::function<AppRouter*()> router, QObject* parent = nullptr);

  // Asks the Secret Service again; a page built after the answer follows it.
  void check();
  // Why it did not answer the last time it was asked; none while it answers or before the first answer.
  const std::optional<QString>& problem() const { return problem_; }

  // The page of `path`: built by `page` unless the Secret Service did not answer.
  // `stored` names what the page keeps there.
  std::function<QWidget*()> page(QString path, QString title, QString stored, std::function<QWidget*()> page);

 private:
  void retry(const QString& path, QWidget* pendingPage);

  platform::SecureStorage* storage_;
  std::function<AppRouter*()> router_;
  std::optional<QString> problem_;
};

}  // namespace app
