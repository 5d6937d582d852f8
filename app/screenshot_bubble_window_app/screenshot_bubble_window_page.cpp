#include "app/screenshot_bubble_window_app/screenshot_bubble_window_page.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QToolTip>

#include <qcoro/qcorofuture.h>

#include "app/screenshot_bubble_window_app/screenshot_bubble_geometry.h"
#include "common/exception_text.h"
#include "common/log.h"
#include "platform/plugins/multi_window/multi_window.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app {
namespace {

QRectF workAreaOf(const QScreen* screen) {
  const QRect available = screen->availableGeometry();
  return available.isValid() ? QRectF(available) : QRectF(QPointF(0, 0), QSizeF(screen->size()));
}

}  // namespace

ScreenshotBubbleWindowPage::ScreenshotBubbleWindowPage(ScreenshotBubbleLaunchArgs args, platform::MultiWindow& windows,
                                                       platform::WindowManager& windowManager, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), windows_(windows), windowManager_(windowManager), config_(args_.config) {
  setAttribute(Qt::WA_TranslucentBackground);
  geometry_.setFailureHandler([](std::exception_ptr error) {
    common::debugLog("screenshot-bubble", QStringLiteral("geometry update failed: ") + common::exceptionText(error));
  });
  dockTimer_.setSingleShot(true);
  dockTimer_.setInterval(kDockDelayMs);
  connect(&dockTimer_, &QTimer::timeout, this, [this] { dockToWorkAreaEdge(); });

  ToolWindowResidentBubble::Callbacks callbacks;
  callbacks.onAction = [this](ScreenshotBubbleAction action) {
    send(kScreenshotBubbleActionRequestedMessage, ScreenshotBubbleActionRequest{action});
  };
  callbacks.onRestore = [this] { send(kScreenshotBubbleRestoreRequestedMessage); };
  callbacks.onHide = [this] { send(kScreenshotBubbleHideRequestedMessage); };
  callbacks.onDragStart = [this] { startBubbleDragging(); };
  callbacks.onExpandedChanged = [this](bool expanded) { setSurfaceExpanded(expanded); };
  bubble_ = new ToolWindowResidentBubble(QStringLiteral("截图气泡"), config_, std::move(callbacks), nullptr, this);
  bubble_->setExpandLeft(expandLeft_);
  bubble_->setAttribute(Qt::WA_TransparentForMouseEvents, true);  // until ready

  connect(&windowManager_, &platform::WindowManager::moving, this, &ScreenshotBubbleWindowPage::onWindowMoved);
  connect(&windowManager_, &platform::WindowManager::closeRequested, this,
          [this] { send(kScreenshotBubbleHideRequestedMessage); });
  addMainMessages();
  initialize();
}

ScreenshotBubbleWindowPage::~ScreenshotBubbleWindowPage() { dockTimer_.stop(); }

void ScreenshotBubbleWindowPage::resizeEvent(QResizeEvent*) { bubble_->setGeometry(rect()); }

bool ScreenshotBubbleWindowPage::large() const {
  const ScreenshotBubbleAppearance& appearance = config_.appearance();
  return appearance.isPetSelected() && ThemeRegistry::resolve(appearance.iconThemeId(config_.themeId())).artwork.storyPet;
}

void ScreenshotBubbleWindowPage::post(MessageName method, common::Json arguments) {
  QPointer<ScreenshotBubbleWindowPage> self(this);
  windows_.invokeMethod(args_.mainWindowId, method.toQString(), arguments, [self](const platform::MethodResult& result) {
    // A refused image comes back with the message the user needs; nothing else is shown here.
    if (self && result.isError() && result.error().code == QLatin1String("IMAGE_REFUSED"))
      self->showNotice(result.error().message);
  });
}

void ScreenshotBubbleWindowPage::showNotice(const QString& message) {
  lastNotice_ = message;
  QWidget* anchor = window();
  QToolTip::showText(anchor->mapToGlobal(QPoint(0, -8)), message, anchor, QRect(), 3500);
}

QCoro::Task<void> ScreenshotBubbleWindowPage::initialize() {
  QPointer<ScreenshotBubbleWindowPage> self(this);
  try {
    const QSizeF collapsed = screenshotBubbleCollapsedSize(large());
    windows_.setMethodHandler([self](const platform::MethodCall& call, platform::MethodReply reply) {
      // Every handler is done when dispatch returns; each call gets a plain success.
      if (self) {
        MessageContext heard;
        heard.method = call.method;
        heard.payload = call.arguments;
        self->messages_.dispatch(std::move(heard));
      }
      reply.success();
    });
    QScreen* primary = QGuiApplication::primaryScreen();
    const QRectF first = screenshotBubbleInitialBounds(primary ? workAreaOf(primary) : QRectF(), large());

    platform::WindowOptions options;
    options.size = collapsed.toSize();
    options.minimumSize = QSize(0, 0);
    options.maximumSize = screenshotBubbleMaximumSize().toSize();
    options.alwaysOnTop = true;
    options.skipTaskbar = true;
    options.transparentBackground = true;
    options.titleBarHidden = true;
    options.backgroundColor = QColor(0, 0, 0, 0);
    QFuture<void> shown = windowManager_.waitUntilReadyToShow(options);
    co_await shown;
    if (!self) co_return;
    // No frame, no shadow and no window buttons: the window is the bubble and nothing else.
    QWidget* window = windowManager_.window();
    window->setWindowFlag(Qt::NoDropShadowWindowHint, true);
    window->setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    // Showing the bubble never takes the keyboard from the window the user works in.
    window->setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    windowManager_.setTitle(QString());
    applyBounds(first);
    windowManager_.setAlwaysOnTop(true);
    windowManager_.setPreventClose(true);
    bubble_->setGeometry(rect());
    bubble_->warmImages();
    ready_ = true;
    bubble_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    send(kScreenshotBubbleReadyMessage);
  } catch (const std::exception& e) {
    common::debugLog("screenshot-bubble", QStringLiteral("initialization failed: ") + QString::fromUtf8(e.what()));
  }
}

// The main window's calls are bare names, their arguments as the payload; each is answered at once.
void ScreenshotBubbleWindowPage::addMainMessages() {
  messages_.add(kScreenshotBubblePresentMessage, [this]() -> QCoro::Task<void> {
    windowManager_.setAlwaysOnTop(true);
    windowManager_.show();
    co_return;
  });
  messages_.add(kScreenshotBubbleHideMessage, [this]() -> QCoro::Task<void> {
    windowManager_.hide();
    co_return;
  });
  messages_.add(kScreenshotBubbleDestroyMessage, [this]() -> QCoro::Task<void> {
    windowManager_.setPreventClose(false);
    windowManager_.destroy();
    co_return;
  });
  messages_.add(kScreenshotBubbleConfigChangedMessage, [this](ScreenshotBubbleConfigChange change) -> QCoro::Task<void> {
    if (!change.config) co_return;
    config_ = std::move(*change.config);
    bubble_->setConfig(config_);
    bubble_->warmImages();
    setSurfaceExpanded(expanded_, true);
  });
}

QCoro::Task<void> ScreenshotBubbleWindowPage::enqueueGeometry(std::function<QCoro::Task<void>()> step) {
  QPointer<ScreenshotBubbleWindowPage> self(this);
  std::exception_ptr failure;
  try {
    QCoro::Task<void> queued = geometry_.run(std::move(step));
    co_await std::move(queued);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) common::debugLog("screenshot-bubble", QStringLiteral("geometry update failed: ") + common::exceptionText(failure));
}

void ScreenshotBubbleWindowPage::applyBounds(const QRectF& bounds) {
  const QRect rounded(QPoint(qRound(bounds.left()), qRound(bounds.top())),
                      QSize(qRound(bounds.width()), qRound(bounds.height())));
  ownBounds_ = rounded;
  windowManager_.setBounds(rounded);
}

QCoro::Task<void> ScreenshotBubbleWindowPage::setSurfaceExpanded(bool expanded, bool force) {
  QPointer<ScreenshotBubbleWindowPage> self(this);
  // Built before the wait: this compiler mishandles temporaries converted inside a co_await.
  std::function<QCoro::Task<void>()> step = [self, expanded, force]() -> QCoro::Task<void> {
    if (!self || !self->ready_ || (self->expanded_ == expanded && !force) || self->applyingBounds_) co_return;
    self->applyingBounds_ = true;
    struct Clear {
      QPointer<ScreenshotBubbleWindowPage> page;
      ~Clear() {
        if (page) page->applyingBounds_ = false;
      }
    } clear{self};
    const bool large = self->large();
    const QRectF visual = screenshotBubbleVisualBounds(QRectF(self->windowManager_.bounds()), large, self->expandLeft_);
    const QSizeF size = expanded ? screenshotBubbleExpandedSize(self->config_.enabledShortcuts().size(), large)
                                 : screenshotBubbleCollapsedSize(large);
    const QRectF target = screenshotBubbleSurfaceBoundsForVisual(visual, large, self->expandLeft_, size);
    if (!expanded) {
      // The panel goes before the window shrinks.
      self->expanded_ = false;
      self->bubble_->setCollapsed(true);
    }
    self->applyBounds(target);
    if (expanded) {
      self->expanded_ = true;
      self->bubble_->setCollapsed(false);
    }
    co_return;
  };
  co_await enqueueGeometry(std::move(step));
}

QCoro::Task<void> ScreenshotBubbleWindowPage::startBubbleDragging() {
  QPointer<ScreenshotBubbleWindowPage> self(this);
  dockTimer_.stop();
  co_await setSurfaceExpanded(false);
  if (self && ready_) windowManager_.startDragging();
}

void ScreenshotBubbleWindowPage::onWindowMoved(const QRect& bounds) {
  if (!ready_ || applyingBounds_) return;
  if (ownBounds_ && bounds == *ownBounds_) return;  // the window arriving where this page put it
  lastCursor_ = QPointF(QCursor::pos());
  dockTimer_.start();
}

QCoro::Task<void> ScreenshotBubbleWindowPage::dockToWorkAreaEdge() {
  QPointer<ScreenshotBubbleWindowPage> self(this);
  std::function<QCoro::Task<void>()> step = [self]() -> QCoro::Task<void> {
    if (!self || !self->ready_ || self->applyingBounds_ || self->docking_) co_return;
    self->docking_ = true;
    struct Clear {
      QPointer<ScreenshotBubbleWindowPage> page;
      ~Clear() {
        if (page) page->docking_ = false;
      }
    } clear{self};
    const QRectF bounds(self->windowManager_.bounds());
    QList<QRectF> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas.append(workAreaOf(screen));
    if (areas.isEmpty() && QGuiApplication::primaryScreen()) areas.append(workAreaOf(QGuiApplication::primaryScreen()));
    const QPointF cursor = self->lastCursor_.value_or(QPointF(QCursor::pos()));
    const ScreenshotBubbleDockLayout layout =
        snapScreenshotBubbleToWorkAreas(bounds, self->large(), self->expandLeft_, cursor, areas);
    const bool flagChanged = layout.expandLeft != self->expandLeft_;
    self->expandLeft_ = layout.expandLeft;
    if (!screenshotBubbleBoundsEqual(layout.bounds, bounds)) {
      self->applyingBounds_ = true;
      self->applyBounds(layout.bounds);
      self->applyingBounds_ = false;
    }
    if (flagChanged) self->bubble_->setExpandLeft(self->expandLeft_);
    co_return;
  };
  co_await enqueueGeometry(std::move(step));
}

}  // namespace app
