#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/shared/widgets/soft_shadow.h"

class QLabel;
class QNetworkAccessManager;

namespace app::account {
class AccountController;
class LegalDocumentStore;
}  // namespace app::account

namespace app {

class AccountAvatar;

// The card at the top of the settings menu: a sign-in invitation over the theme's guest scene, or
// the avatar (tap to replace it) and nickname (tap to edit it) on the theme's account gradient.
class AccountCard : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCardHeight = 106;
  // The chosen picture file; none when the user cancelled.
  using PickImageFile = std::function<QCoro::Task<std::optional<QString>>()>;

  AccountCard(account::AccountController& controller, account::LegalDocumentStore& legal, PickImageFile pickImageFile = {},
              QWidget* parent = nullptr);
  ~AccountCard() override;

  // "Tolvane" when there is neither a nickname nor an e-mail.
  static QString displayName(const QString& userName, const QString& email);
  AccountAvatar* avatar() const { return avatar_; }
  // The scene picture the card shows for its state and look; empty when the theme has none.
  QString sceneAsset() const;
  QCoro::Task<void> openAvatar();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  void showAvatarPicture();
  QCoro::Task<void> editName();
  QCoro::Task<void> loadPicture(QString address);

  account::AccountController& controller_;
  account::LegalDocumentStore& legal_;
  PickImageFile pickImageFile_;
  QWidget* content_;
  AccountAvatar* avatar_ = nullptr;
  QNetworkAccessManager* network_;
  QString pictureAddress_;  // the address `picture_` came from
  QImage picture_;
  BoxShadowPainter shadow_, highlight_, avatarShadow_;
  QImage scene_;
  QString sceneDrawn_;
};

}  // namespace app
