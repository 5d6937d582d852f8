#include "host/on_demand_inference.h"

#include <QFile>
#include <QMetaObject>
#include <QWidget>

#include <dlfcn.h>

#include "platform/engine/method_channel.h"

namespace host {
namespace {

constexpr char kChannelName[] = "app.inference";

bool isTranslationMethod(const QString& method) { return method.contains(QLatin1String("Translation")); }

InferenceServiceFactory openModule(const QString& modulePath, QString* failure) {
  void* handle = ::dlopen(QFile::encodeName(modulePath).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    *failure = QString::fromLocal8Bit(::dlerror());
    return nullptr;
  }
  auto factory = reinterpret_cast<InferenceServiceFactory>(::dlsym(handle, kInferenceServiceEntry));
  if (!factory) *failure = QStringLiteral("%1 has no entry %2").arg(modulePath, QLatin1String(kInferenceServiceEntry));
  return factory;
}

}  // namespace

OnDemandInference::OnDemandInference(QString modulePath, bool (*cpuGuardInForce)(), int logicalProcessors, Opener open)
    : modulePath_(std::move(modulePath)),
      open_(open ? std::move(open) : Opener(&openModule)),
      cpuGuardInForce_(cpuGuardInForce),
      logicalProcessors_(logicalProcessors) {}

OnDemandInference::~OnDemandInference() {
  tearDown();
  // An open still under way ends before the object it reports to; its report then finds nobody.
  if (opening_.joinable()) opening_.join();
  service_.reset();  // the module itself stays: its runtimes' static teardown runs at exit
}

void OnDemandInference::setUp(platform::BinaryMessenger& messenger, QWidget* window) {
  messenger_ = &messenger;
  window_ = window;
  if (service_) {
    service_->setUp(messenger, window);
    return;
  }
  messenger.setMessageHandler(QString::fromLatin1(kChannelName), [this](const QByteArray& message, platform::BinaryReply reply) {
    if (!failure_.isEmpty()) {
      waiting_.emplace_back(message, std::move(reply));
      answerWaiting("INFERENCE_LOAD_FAILED", "TRANSLATION_LOAD_FAILED", failure_);
      return;
    }
    waiting_.emplace_back(message, std::move(reply));
    preload();
  });
}

void OnDemandInference::tearDown() {
  if (service_) {
    service_->tearDown();
    return;
  }
  if (messenger_) messenger_->setMessageHandler(QString::fromLatin1(kChannelName), nullptr);
  messenger_.clear();
  answerWaiting("INFERENCE_SHUTDOWN", "TRANSLATION_SHUTDOWN", QString());
}

void OnDemandInference::preload() {
  if (openStarted_) return;
  openStarted_ = true;
  // Opening binds every symbol of the runtimes: tens of milliseconds the GUI thread does not wait.
  opening_ = std::thread([open = open_, path = modulePath_, self = QPointer<OnDemandInference>(this)]() mutable {
    QString failure;
    const InferenceServiceFactory factory = open(path, &failure);
    QObject* target = self.data();  // only compared and posted to: the object is alive until this thread is joined
    QMetaObject::invokeMethod(
        target, [self = std::move(self), factory, failure] {
          if (self) self->opened(factory, failure);
        },
        Qt::QueuedConnection);
  });
}

void OnDemandInference::opened(InferenceServiceFactory factory, const QString& failure) {
  if (factory) service_.reset(factory(cpuGuardInForce_, logicalProcessors_));
  if (!service_) {
    failure_ = QStringLiteral("The inference runtime cannot be loaded: ") +
               (failure.isEmpty() ? QStringLiteral("its module made no service") : failure);
    answerWaiting("INFERENCE_LOAD_FAILED", "TRANSLATION_LOAD_FAILED", failure_);
    return;
  }
  if (!messenger_) return;  // torn down meanwhile: the waiting calls were answered then
  // The service's own handler takes the channel over; what came before it goes to it in order.
  service_->setUp(*messenger_, window_);
  for (auto& [message, reply] : std::exchange(waiting_, {})) service_->receive(message, std::move(reply));
}

void OnDemandInference::answerWaiting(const char* onnxCode, const char* translationCode, const QString& message) {
  const QString onnxMessage = message.isEmpty() ? QStringLiteral("Inference host torn down.") : message;
  const QString translationMessage = message.isEmpty() ? QStringLiteral("Translation host torn down.") : message;
  for (auto& [bytes, reply] : std::exchange(waiting_, {})) {
    platform::MethodChannel::dispatch(
        [&](const platform::MethodCall& call, platform::MethodReply answer) {
          if (isTranslationMethod(call.method)) answer.error(QLatin1String(translationCode), translationMessage);
          else answer.error(QLatin1String(onnxCode), onnxMessage);
        },
        bytes, std::move(reply));
  }
}

}  // namespace host
