#include "platform/plugins/multi_window/multi_window.h"

#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include "platform/engine/engine.h"
#include "platform/engine/plugin_registrar.h"
#include "platform/engine/standard_method_codec.h"
#include "platform/plugins/multi_window/multi_window_host.h"

namespace platform {
namespace {

MethodResult facilityGone() {
  return MethodResult::error(QStringLiteral("WINDOW_NOT_FOUND"), QStringLiteral("the multi-window facility is gone"));
}

common::Error facilityGoneError() {
  const MethodError gone = facilityGone().error();
  return common::Error{gone.code, gone.message, gone.details};
}

}  // namespace

MultiWindow::MultiWindow(PluginRegistrar& registrar, MultiWindowHost& host, QString windowId)
    : engine_(&registrar.engine()), host_(&host), windowId_(std::move(windowId)) {}

MultiWindow::~MultiWindow() {
  if (host_ && host_->find(windowId_) == this) host_->forget(windowId_);
}

QWidget* MultiWindow::window() const {
  QWidget* view = engine_->view();
  return view ? view->window() : nullptr;
}

void MultiWindow::invokeMethod(const QString& targetId, const QString& method, const common::Json& arguments,
                               ResultCallback onReply) {
  const quint64 callNumber = nextCall_++;
  if (onReply) pending_.emplace(callNumber, std::move(onReply));
  if (!host_) {
    QTimer::singleShot(0, this, [this, callNumber] { answer(callNumber, facilityGone()); });
    return;
  }
  QPointer<MultiWindow> self(this);
  // Encoded here, decoded by the receiver: the two engines share no objects.
  QByteArray call = StandardMethodCodec::encodeMethodCall({method, arguments});
  QPointer<MultiWindowHost> host = host_;
  QMetaObject::invokeMethod(
      host.data(),
      [self, host, targetId, method, callNumber, call = std::move(call)] {
        // A call is delivered even when its window closed meanwhile (the last saves of a closing
        // window travel so); only its reply then goes nowhere.
        MultiWindow* target = host ? host->find(targetId) : nullptr;
        if (!target) {
          if (self)
            self->answer(callNumber, MethodResult::error(QStringLiteral("WINDOW_NOT_FOUND"),
                                                         QStringLiteral("no window has the id %1").arg(targetId)));
          return;
        }
        auto deliver = [self, callNumber](QByteArray reply) {
          if (!self) return;
          QMetaObject::invokeMethod(
              self.data(),
              [self, callNumber, reply = std::move(reply)] {
                if (self) self->answer(callNumber, StandardMethodCodec::decodeEnvelope(reply));
              },
              Qt::QueuedConnection);
        };
        const QByteArray unanswered = StandardMethodCodec::encodeErrorEnvelope(
            {QStringLiteral("WINDOW_NO_REPLY"), QStringLiteral("window %1 went away without answering %2").arg(targetId, method), nullptr});
        target->receive(call, BinaryReply(std::move(deliver), unanswered));
      },
      Qt::QueuedConnection);
}

void MultiWindow::answer(quint64 call, MethodResult result) {
  auto it = pending_.find(call);
  if (it == pending_.end()) return;
  ResultCallback onReply = std::move(it->second);
  pending_.erase(it);  // first: the callback may call again
  onReply(std::move(result));
}

void MultiWindow::receive(const QByteArray& call, BinaryReply reply) {
  if (!handler_) {
    reply(QByteArray());
    return;
  }
  MethodChannel::Handler handler = handler_;  // the handler may replace itself
  MethodChannel::dispatch(handler, call, std::move(reply));
}

common::Expected<QString> MultiWindow::createWindow(const QString& launchText, bool hiddenAtLaunch) {
  if (!host_) return facilityGoneError();
  return host_->createWindow(launchText, hiddenAtLaunch);
}

common::Expected<void> MultiWindow::show(const QString& targetId) {
  return host_ ? host_->show(targetId) : facilityGoneError();
}

common::Expected<void> MultiWindow::hide(const QString& targetId) {
  return host_ ? host_->hide(targetId) : facilityGoneError();
}

common::Expected<void> MultiWindow::close(const QString& targetId) {
  return host_ ? host_->close(targetId) : facilityGoneError();
}

common::Expected<void> MultiWindow::destroy(const QString& targetId) {
  return host_ ? host_->destroy(targetId) : facilityGoneError();
}

}  // namespace platform
