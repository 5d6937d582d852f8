#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/account/session/failure_report.h"
#include "app/core/account/updates/client_release_client.h"
#include "app/core/account/updates/client_update_installer.h"
#include "common/cancel_token.h"

namespace app::updates {

// The update flow the About page drives: check with the service, open a link or download with
// progress, confirm, verify and install. Every failure but a cancelled download keeps a report.
class AboutUpdateFlow : public QObject {
  Q_OBJECT

 public:
  enum class State { idle, loading, noUpdate, available, downloading, readyToInstall, installing, error };
  static constexpr int kProjectId = 12;

  AboutUpdateFlow(std::shared_ptr<ClientReleaseClient> releases, std::shared_ptr<ClientUpdateInstaller> installer,
                  QObject* parent = nullptr);
  // Cancels a running download (its part file stays) and discards an installer not launched.
  ~AboutUpdateFlow() override;

  State state() const { return state_; }
  bool busy() const { return state_ == State::loading || state_ == State::installing; }
  const std::optional<UpdateAvailable>& update() const { return update_; }
  const std::optional<QString>& message() const { return message_; }
  double progress() const { return progress_; }
  bool manualDownload() const { return manualDownload_; }
  const std::optional<account::FailureReport>& failureReport() const { return report_; }
  bool showsFailureDetails() const { return report_ && !busy() && state_ != State::downloading; }

  QString updateLabel() const;
  QString statusText() const;
  QString updateDetails() const;

  // What the main button does in the current state.
  QCoro::Task<void> pressMain();
  QCoro::Task<void> checkForUpdate();
  QCoro::Task<void> openUpdate();
  void cancelDownload();
  QCoro::Task<void> installUpdate();
  void cancelInstall();

 signals:
  void changed();

 private:
  void recordFailure(const QString& code, const QString& location);
  void set(State state, std::optional<QString> message);
  void discardInstaller();

  std::shared_ptr<ClientReleaseClient> releases_;
  std::shared_ptr<ClientUpdateInstaller> installer_;
  State state_ = State::idle;
  std::optional<UpdateAvailable> update_;
  std::optional<QString> message_;
  double progress_ = 0;
  std::optional<common::CancelToken> cancel_;
  bool manualDownload_ = false;
  std::optional<account::FailureReport> report_;
  std::optional<DownloadedInstaller> downloaded_;
};

}  // namespace app::updates
