#include "app/core/inference/inference_worker_supervisor.h"

#include "app/core/inference/inference_worker_errors.h"
#include "app/core/inference/inference_worker_transport.h"

#include <QTimer>

namespace app {

namespace {

constexpr std::chrono::seconds kRunLineKeep{5};

}  // namespace

InferenceWorkerSupervisor::InferenceWorkerSupervisor(QString executablePath, InferenceResourceCoordinator& coordinator,
                                                     Options options)
    : executablePath_(std::move(executablePath)), coordinator_(coordinator), options_(options) {}

InferenceWorkerSupervisor::~InferenceWorkerSupervisor() {
  if (transport_) {
    transport_->disconnect();
    delete transport_;
  }
}

QCoro::Task<void> InferenceWorkerSupervisor::start() {
  if (state_ == InferenceWorkerState::running) co_return;
  if (startDone_) {
    const auto shared = *startDone_;
    co_await shared.result();
    co_return;
  }
  Completion<bool> startDone;
  startDone_ = startDone;
  co_await runStart(startDone);
  co_await startDone.result();
}

QCoro::Task<void> InferenceWorkerSupervisor::runStart(Completion<bool> startDone) {
  state_ = InferenceWorkerState::starting;
  capabilities_.clear();
  const qint64 newGeneration = generation_ + 1;
  Completion<bool> hello;
  hello_ = hello;

  auto* transport = new ProcessInferenceWorkerTransport(executablePath_);
  transport_ = transport;
  QObject::connect(transport, &InferenceWorkerTransport::stdoutLine, transport,
                   [this, newGeneration](const QByteArray& line) { handleLine(line, newGeneration); });
  // Drained and dropped so the worker never blocks on a full pipe.
  QObject::connect(transport, &InferenceWorkerTransport::stderrLine, transport, [](const QByteArray&) {});
  QObject::connect(transport, &InferenceWorkerTransport::startFailed, transport,
                   [hello](const QString& message) { hello.fail(InferenceWorkerStartException(message)); });
  const auto exit = transport->exitCode();
  [](InferenceWorkerSupervisor* self, std::weak_ptr<const bool> alive, InferenceWorkerTransport* watched,
     Completion<int> watchedExit, qint64 generation) -> QCoro::Task<void> {
    const int code = co_await watchedExit.result();
    if (alive.expired()) co_return;
    // The transport is deleted only after its exit completion settled, so the pointer is
    // compared, never dereferenced, when it is stale.
    self->handleExit(watched, generation, code);
  }(this, alive_, transport, exit, newGeneration);

  std::exception_ptr failure;
  if (!co_await hello.settledWithin(options_.helloTimeout)) {
    failure = std::make_exception_ptr(InferenceWorkerStartException(QStringLiteral("Worker hello timed out.")));
  } else {
    try {
      co_await hello.result();
    } catch (...) {
      failure = std::current_exception();
    }
  }

  if (!failure) {
    generation_ = newGeneration;
    state_ = InferenceWorkerState::running;
    startDone.complete(true);
  } else {
    if (transport_) dropTransport(true);
    state_ = InferenceWorkerState::stopped;
    startDone.fail(failure);
  }
  if (hello_ && !hello_->isOpen()) hello_.reset();
  if (startDone_ && !startDone_->isOpen()) startDone_.reset();
}

void InferenceWorkerSupervisor::handleLine(const QByteArray& line, qint64 lineGeneration) {
  if (line.trimmed().isEmpty()) return;
  std::optional<InferenceWorkerResponse> response;
  try {
    response = InferenceWorkerResponse::parse(line);
  } catch (const InferenceWorkerProtocolException& error) {
    failProtocol(error.message());
    return;
  }
  if (response->type == InferenceWorkerMessageType::hello) {
    handleHello(*response, lineGeneration);
    return;
  }
  if (!response->requestId) return;
  if (response->generation != lineGeneration) return;
  const auto found = pending_.find(*response->requestId);
  if (found == pending_.end() || found->second.generation != lineGeneration) return;
  const auto& reply = found->second.reply;
  if (response->type == InferenceWorkerMessageType::error) {
    const QString message = response->errorMessage.value_or(response->errorCode.value_or(QStringLiteral("Worker request failed.")));
    reply.fail(InferenceWorkerException(message));
  } else if (response->type == InferenceWorkerMessageType::result) {
    reply.complete(InferenceWorkerResult{std::move(response->message), std::move(response->tensors)});
  }
}

void InferenceWorkerSupervisor::handleHello(const InferenceWorkerResponse& hello, qint64 lineGeneration) {
  if (state_ != InferenceWorkerState::starting || lineGeneration != generation_ + 1 || !hello_) return;
  const auto protocol = hello.message.find("protocol");
  const bool protocolOne = protocol != hello.message.end() && protocol->is_number() && *protocol == 1;
  if (!protocolOne) {
    const QString received = protocol == hello.message.end() ? QStringLiteral("null")
                                                             : QString::fromStdString(common::writeJson(*protocol));
    hello_->fail(InferenceWorkerStartException("Unsupported worker protocol: " + received));
    return;
  }
  QStringList capabilities;
  const auto listed = hello.message.find("capabilities");
  if (listed != hello.message.end() && listed->is_array()) {
    for (const auto& entry : *listed) {
      if (!entry.is_string()) {
        capabilities.clear();
        break;
      }
      capabilities.append(QString::fromStdString(entry.get<std::string>()));
    }
  }
  capabilities_ = capabilities;
  hello_->complete(true);
}

void InferenceWorkerSupervisor::handleExit(InferenceWorkerTransport* transport, qint64 transportGeneration, int code) {
  if (transport != transport_ || disposing_) return;
  capabilities_.clear();
  if (hello_ && hello_->isOpen())
    hello_->fail(InferenceWorkerExitedException(QStringLiteral("Worker exited before hello with code %1.").arg(code)));
  failAllPending(std::make_exception_ptr(InferenceWorkerExitedException(
      QStringLiteral("Worker generation %1 exited with code %2.").arg(transportGeneration).arg(code))));
  dropTransport(false);
  state_ = InferenceWorkerState::stopped;
}

void InferenceWorkerSupervisor::failProtocol(const QString& message) {
  const auto error = std::make_exception_ptr(InferenceWorkerProtocolFailureException(message));
  if (hello_ && hello_->isOpen()) hello_->fail(error);
  giveUp(message, error);
}

void InferenceWorkerSupervisor::giveUp(const QString& message, std::exception_ptr error) {
  if (!error) error = std::make_exception_ptr(InferenceWorkerTimeoutException(message));
  failAllPending(error);
  state_ = InferenceWorkerState::stopped;
  if (transport_) dropTransport(true);
}

void InferenceWorkerSupervisor::failAllPending(std::exception_ptr error) {
  auto pending = std::exchange(pending_, {});
  for (auto& [id, entry] : pending) entry.reply.fail(error);
}

void InferenceWorkerSupervisor::dropTransport(bool kill) {
  auto* transport = std::exchange(transport_, nullptr);
  transport->disconnect();
  if (kill) transport->kill();
  // Deleted once it has exited, so its exit watcher never outlives it.
  const auto exit = transport->exitCode();
  [](InferenceWorkerTransport* dropped, Completion<int> droppedExit) -> QCoro::Task<void> {
    if (!co_await droppedExit.settledWithin(std::chrono::seconds(5))) dropped->kill();
    dropped->deleteLater();
  }(transport, exit);
}

QCoro::Task<InferenceWorkerResult> InferenceWorkerSupervisor::run(InferenceWorkerPayload payload,
                                                                  InferencePriority priority, QString requestId,
                                                                  QString taskKind) {
  co_await start();
  if (state_ != InferenceWorkerState::running)
    throw InferenceWorkerStartException(QStringLiteral("Worker did not reach the running state."));
  if (pending_.count(requestId) || inFlight_.count(requestId))
    throw InferenceWorkerException("Duplicate worker request: " + requestId);
  inFlight_.insert(requestId);

  std::optional<InferenceResourceLease> lease;
  std::optional<Completion<InferenceWorkerResult>> reply;
  std::exception_ptr failure;
  std::optional<InferenceWorkerResult> result;
  try {
    lease = co_await coordinator_.acquire(priority, taskKind, true, options_.requestTimeout);
    const qint64 generation = generation_;
    const qint64 deadline = options_.clock->wallMillis() + options_.requestTimeout.count();
    reply.emplace();
    pending_.insert_or_assign(requestId, Pending{generation, *reply});
    if (!transport_ || state_ != InferenceWorkerState::running)
      throw InferenceWorkerException(QStringLiteral("Worker is not running."));
    encodeRunLine(payload, requestId, generation, deadline, runLine_);
    const qint64 use = ++runLineUses_;
    QTimer::singleShot(kRunLineKeep, transport_, [this, use] {
      if (use == runLineUses_) runLine_ = QByteArray();
    });
    if (!transport_->writeLine(runLine_)) throw InferenceWorkerException(QStringLiteral("Worker is not running."));
    if (!co_await reply->settledWithin(options_.requestTimeout)) {
      giveUp(QStringLiteral("request %1 exceeded %2ms").arg(requestId).arg(options_.requestTimeout.count()));
      throw InferenceWorkerTimeoutException("Worker request timed out: " + requestId);
    }
    result = co_await reply->result();
  } catch (...) {
    failure = std::current_exception();
  }
  if (reply) {
    const auto found = pending_.find(requestId);
    if (found != pending_.end() && found->second.reply.sameAs(*reply)) pending_.erase(found);
  }
  inFlight_.erase(requestId);
  if (lease) coordinator_.release(*lease);
  if (failure) std::rethrow_exception(failure);
  co_return *result;
}

void InferenceWorkerSupervisor::cancel(const QString& requestId) {
  const auto found = pending_.find(requestId);
  if (found == pending_.end() || state_ != InferenceWorkerState::running || !transport_) return;
  // The worker answers a cancel under the cancel line's own id; a distinct id keeps that late
  // "cancelled" answer from ever completing a newer request that reuses this id.
  common::Json line = common::Json::object();
  line["type"] = "cancel";
  line["request_id"] = QStringLiteral("cancel-%1-%2").arg(requestId).arg(++cancelSequence_).toStdString();
  line["cancels_request_id"] = requestId.toStdString();
  line["generation"] = std::int64_t{found->second.generation};
  transport_->writeLine(QByteArray::fromStdString(common::writeJson(line)));
}

QCoro::Task<void> InferenceWorkerSupervisor::dispose() {
  capabilities_.clear();
  if (!transport_) {
    state_ = InferenceWorkerState::stopped;
    co_return;
  }
  disposing_ = true;
  state_ = InferenceWorkerState::stopping;
  failAllPending(std::make_exception_ptr(InferenceWorkerExitedException(QStringLiteral("Worker disposed."))));
  auto* transport = transport_;
  const auto exit = transport->exitCode();
  const bool written = transport->writeLine(QByteArrayLiteral("{\"type\":\"shutdown\"}"));
  if (!written || !co_await exit.settledWithin(options_.shutdownGrace)) transport->kill();
  if (transport_ == transport) dropTransport(false);
  state_ = InferenceWorkerState::stopped;
  disposing_ = false;
}

bool InferenceWorkerSupervisor::supportsCapability(const QString& name) const {
  return state_ == InferenceWorkerState::running && capabilities_.contains(name);
}

std::optional<qint64> InferenceWorkerSupervisor::processId() const {
  if (!transport_) return std::nullopt;
  return transport_->pid();
}

}  // namespace app
