#include "app/features/account/account_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "app/core/account/session/account_controller.h"
#include "app/core/account/session/api_exception.h"
#include "app/core/foundation/storage/user_file.h"
#include "app/core/foundation/theme/theme_registry.h"
#include "app/features/account/account_avatar.h"
#include "app/features/account/account_avatar_picture.h"
#include "app/features/account/auth_dialog.h"
#include "app/shared/image_crop/edit_avatar_dialog.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/artwork.h"
#include "app/shared/widgets/settings_action_button.h"
#include "app/shared/widgets/view_environment.h"
#include "common/log.h"

namespace app {
namespace {

using C = ThemeAccountColor;

constexpr double kRadius = 14;
constexpr int kShadowRoom = 26;  // below the card, where its shadow falls
constexpr int kActionWidth = 142;

QColor rgba(QRgb color) { return QColor::fromRgba(color); }

const ThemeAccountPalette& paletteOf(const QWidget* widget) {
  const AppTheme& theme = themeOf(widget);
  return theme.accountPalette ? *theme.accountPalette : ThemeRegistry::defaultTheme().accountPalette;
}

// One line of text in one colour, cut with an ellipsis; a tap runs `onPressed` when one is given.
class CardText : public QWidget {
 public:
  CardText(QString text, QFont font, QColor color, std::function<void()> onPressed = {})
      : text_(std::move(text)), color_(std::move(color)), onPressed_(std::move(onPressed)) {
    setFont(font);
    setFixedHeight(QFontMetrics(font).height() + 2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (onPressed_) setCursor(Qt::PointingHandCursor);
    setAccessibleName(text_);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(color_);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text_, Qt::ElideRight, width()));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (onPressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onPressed_();
  }

 private:
  QString text_;
  QColor color_;
  std::function<void()> onPressed_;
};

void clear(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    if (item->layout()) clear(item->layout());
    delete item;
  }
}

// The nickname dialog; none when cancelled.
QFuture<std::optional<QString>> askForName(QWidget* context, const QString& current) {
  auto* field = new QLineEdit(current);
  field->setPlaceholderText(QStringLiteral("请输入昵称"));
  field->setMaxLength(64);
  auto* cancel = new AppDialogButton(QStringLiteral("取消"), [field] { AppModalRoute::closeWith(field); });
  auto* save = new AppDialogButton(
      QStringLiteral("保存"), [field] { AppModalRoute::closeWith(field, QVariant(field->text())); },
      AppDialogButtonType::primary);
  AppDialogParams params;
  params.title = QStringLiteral("修改昵称");
  params.width = 400;
  params.showCloseButton = true;
  params.showHeaderDivider = true;
  auto* dialog = new AppDialog(params, field, new AppDialogActions({cancel, save}));
  field->setFocus();
  return showAppDialog<QString>(context, dialog);
}

void notice(QWidget* where, const QString& text, AppFeedbackTone tone) { AppFeedback::of(where).show(text, {.tone = tone}); }

}  // namespace

AccountCard::AccountCard(account::AccountController& controller, account::LegalDocumentStore& legal,
                         PickImageFile pickImageFile, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      legal_(legal),
      pickImageFile_(std::move(pickImageFile)),
      content_(new QWidget(this)),
      network_(new QNetworkAccessManager(this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedHeight(kCardHeight + kShadowRoom);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, kShadowRoom);
  column->addWidget(content_);
  auto* row = new QHBoxLayout(content_);
  row->setContentsMargins(14, 14, 14, 14);
  row->setSpacing(0);
  connect(&controller_, &account::AccountController::stateChanged, this, [this] { rebuild(); });
  rebuild();
}

AccountCard::~AccountCard() = default;

QString AccountCard::displayName(const QString& userName, const QString& email) {
  if (!userName.isEmpty()) return userName;
  if (!email.isEmpty()) return email;
  return QStringLiteral("Tolvane");
}

QString AccountCard::sceneAsset() const {
  const AppTheme& theme = themeOf(this);
  if (!theme.chrome) return {};
  const ThemeAccountArtAssets& art = theme.chrome->accountArt;
  const bool dark = theme.brightness == PlatformBrightness::dark;
  const QString& asset = controller_.state().loggedIn ? (dark ? art.normalDark : art.normalLight)
                                                      : (dark ? art.guestDark : art.guestLight);
  return Artwork::exists(asset) ? asset : QString();
}

void AccountCard::rebuild() {
  auto* row = static_cast<QHBoxLayout*>(content_->layout());
  clear(row);
  const account::AccountState& state = controller_.state();
  const AppColorsScheme& colors = colorsOf(this);
  const ThemeAccountPalette& palette = paletteOf(this);
  const bool dark = isDarkTheme(this);
  avatar_ = new AccountAvatar;
  row->addWidget(avatar_, 0, Qt::AlignVCenter);
  row->addSpacing(12);
  auto* text = new QVBoxLayout;
  text->setSpacing(5);
  text->addStretch(1);
  if (!state.loggedIn) {
    avatar_->setLook({rgba(colors.bg.muted), rgba(colors.border.hairline), rgba(colors.text.secondary)});
    avatar_->setInitial({});
    text->addWidget(new CardText(QStringLiteral("未登录"), appFont(13.5, 600), rgba(colors.text.primary)));
    // Short enough to end before the scene picture, which sits in the middle of the card.
    text->addWidget(new CardText(QStringLiteral("登录后管理设备与账户"), appFont(11.5), rgba(colors.text.secondary)));
    text->addStretch(1);
    row->addLayout(text, 1);
    row->addSpacing(6);
    auto* action = new QWidget;
    action->setFixedWidth(kActionWidth);
    auto* centre = new QHBoxLayout(action);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(new SettingsActionButton({.label = QStringLiteral("登录 / 注册"),
                                                .onPressed = [this] { showAuthDialog(this, controller_, legal_); },
                                                .variant = SettingsActionVariant::primary,
                                                .height = 30}),
                      0, Qt::AlignCenter);
    row->addWidget(action);
  } else {
    const QString name = displayName(state.userName, state.email);
    avatar_->setLook({rgba(palette[dark ? C::normalAvatarFillDark : C::normalAvatarFillLight]),
                      rgba(palette[dark ? C::normalDarkAvatarBorder : C::normalLightAvatarBorder]),
                      // The palette has no colour of its own for the initial: the title's.
                      rgba(palette[dark ? C::normalDarkTitle : C::normalLightTitle])});
    avatar_->setInitial(name.left(1).toUpper());
    avatar_->setBusy(state.avatarBusy);
    avatar_->setOnPressed([this] { openAvatar(); });
    text->addWidget(new CardText(name, appFont(13.5, 600), rgba(palette[dark ? C::normalDarkTitle : C::normalLightTitle]),
                                 [this] { editName(); }));
    text->addStretch(1);
    row->addLayout(text, 1);
    showAvatarPicture();
  }
  update();
}

void AccountCard::showAvatarPicture() {
  const QString address = controller_.state().avatar;
  if (address == pictureAddress_) {
    avatar_->setPicture(picture_);
    return;
  }
  pictureAddress_ = address;
  picture_ = QImage();
  if (!address.isEmpty()) loadPicture(address);
}

QCoro::Task<void> AccountCard::loadPicture(QString address) {
  const QPointer<AccountCard> self(this);
  QCoro::Task<QImage> loading = loadAvatarPicture(*network_, address);
  const QImage picture = co_await std::move(loading);
  // A newer address or a gone card: this picture is not wanted any more.
  if (!self || pictureAddress_ != address) co_return;
  picture_ = picture;
  if (avatar_) avatar_->setPicture(picture_);
}

void AccountCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF card(0.5, 0.5, width() - 1.0, kCardHeight - 1.0);
  const bool loggedIn = controller_.state().loggedIn;
  const bool dark = isDarkTheme(this);
  const AppColorsScheme& colors = colorsOf(this);
  const ThemeAccountPalette& palette = paletteOf(this);
  QPainterPath path;
  path.addRoundedRect(card, kRadius, kRadius);
  if (!loggedIn) {
    shadow_.paint(painter, card, kRadius, rgba(palette[C::guestShadow]), QPointF(0, 8), 20);
    painter.fillPath(path, rgba(colors.bg.card));
  } else {
    shadow_.paint(painter, card, kRadius, rgba(palette[dark ? C::normalDarkShadow : C::normalLightShadow]), QPointF(0, 12), 26);
    if (!dark) highlight_.paint(painter, card, kRadius, rgba(palette[C::normalLightHighlight]), QPointF(0, 1), 0);
    // From (-0.88, -0.47) to (0.88, 0.47) of the card, the centre being (0, 0).
    const QPointF centre = card.center();
    const QPointF half(card.width() / 2, card.height() / 2);
    QLinearGradient fill(centre + QPointF(-0.88 * half.x(), -0.47 * half.y()), centre + QPointF(0.88 * half.x(), 0.47 * half.y()));
    fill.setColorAt(0, rgba(palette[dark ? C::normalDarkStart : C::normalLightStart]));
    fill.setColorAt(0.52, rgba(palette[dark ? C::normalDarkMid : C::normalLightMid]));
    fill.setColorAt(1, rgba(palette[dark ? C::normalDarkEnd : C::normalLightEnd]));
    painter.fillPath(path, fill);
  }
  const QString scene = sceneAsset();
  if (!scene.isEmpty()) {
    // Scaled to the card's height, at the bottom right of a 190 x 106 box that ends 118 px from
    // the card's right edge, clipped to the box and the card.
    const QRectF box(card.right() - 118 - 190, card.bottom() - kCardHeight + 1, 190, kCardHeight);
    const double dpr = devicePixelRatioF();
    if (scene != sceneDrawn_ || scene_.devicePixelRatio() != dpr) {
      sceneDrawn_ = scene;
      const QSize natural = Artwork::naturalSize(scene);
      const double width = natural.height() > 0 ? kCardHeight * double(natural.width()) / natural.height() : 190;
      scene_ = Artwork::renderFitted(scene, QSizeF(width, kCardHeight), dpr);
    }
    painter.save();
    painter.setClipPath(path);
    painter.setClipRect(box, Qt::IntersectClip);
    const QSizeF size = scene_.deviceIndependentSize();
    painter.drawImage(QRectF(QPointF(box.right() - size.width(), box.bottom() - size.height()), size), scene_);
    painter.restore();
  }
  const QColor border = loggedIn ? rgba(palette[dark ? C::normalDarkBorder : C::normalLightBorder]) : rgba(colors.border.hairline);
  painter.setPen(QPen(border, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  if (loggedIn && avatar_) {
    const QRectF circle = QRectF(avatar_->geometry()).translated(content_->pos());
    avatarShadow_.paint(painter, circle, circle.width() / 2,
                        rgba(palette[dark ? C::normalDarkAvatarShadow : C::normalLightAvatarShadow]), QPointF(0, 5), 14);
  }
}

void AccountCard::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A new look brings its own colours and scene.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) rebuild();
}

QCoro::Task<void> AccountCard::openAvatar() {
  if (!controller_.state().loggedIn || controller_.state().avatarBusy || !pickImageFile_) co_return;
  const QPointer<AccountCard> self(this);
  try {
    QCoro::Task<std::optional<QString>> picking = pickImageFile_();
    const std::optional<QString> file = co_await std::move(picking);
    if (!file || !self) co_return;
    QFuture<UserFileBytes> reading = QtConcurrent::run([path = *file] { return readUserFile(path); });
    const UserFileBytes read = co_await reading;
    if (!self) co_return;
    if (!read.bytes) throw std::runtime_error(read.error.toStdString());
    EditAvatarDialogParams params = EditAvatarDialogParams::accountAvatar(*read.bytes);
    QFuture<std::optional<QByteArray>> cropping = showEditAvatarDialog(this, std::move(params));
    const std::optional<QByteArray> cropped = co_await cropping;
    if (!cropped || !self) co_return;
    QCoro::Task<void> uploading = controller_.uploadAvatar(*cropped);
    co_await std::move(uploading);
    if (self) notice(self, QStringLiteral("头像已上传并同步"), AppFeedbackTone::success);
  } catch (const account::ApiException& e) {
    if (self) notice(self, e.message(), AppFeedbackTone::error);
  } catch (const std::exception& e) {
    common::debugLog("account", QStringLiteral("选择或上传头像失败: ") + QString::fromUtf8(e.what()));
    if (self) notice(self, QStringLiteral("头像上传失败，请重新选择图片"), AppFeedbackTone::error);
  }
}

QCoro::Task<void> AccountCard::editName() {
  const QPointer<AccountCard> self(this);
  QFuture<std::optional<QString>> asking = askForName(this, controller_.state().userName);
  const std::optional<QString> name = co_await asking;
  if (!self || !name) co_return;
  QCoro::Task<bool> saving = controller_.updateName(*name);
  const bool saved = co_await std::move(saving);
  if (!self) co_return;
  if (saved)
    notice(this, QStringLiteral("昵称已更新"), AppFeedbackTone::success);
  else
    notice(this, QStringLiteral("昵称更新失败，请检查网络或输入内容"), AppFeedbackTone::error);
}

}  // namespace app
