// GLib uses "signals" as a member name, so libsecret must come before Qt's keyword macros.
#include <libsecret/secret.h>

#include "platform/plugins/secure_storage/secret_service_lane.h"

#include <QPromise>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace platform {

struct SecretServiceCall {
  SecretLane::Operation operation;
  QString key;
  QByteArray keyBytes;
  QByteArray value;
  std::chrono::steady_clock::time_point deadline;
  QPromise<SecureStorageResult> promise;
  std::atomic<bool> settled{false};
  GCancellable* cancellable = g_cancellable_new();
  GSource* timer = nullptr;  // loop thread only; null once fired or removed

  ~SecretServiceCall() {
    value.fill('\0');
    g_object_unref(cancellable);
  }

  // The first outcome wins; later ones (an abandoned call answering after all) are dropped.
  void settle(SecureStorageResult result) {
    if (settled.exchange(true)) return;
    promise.addResult(std::move(result));
    promise.finish();
  }

  const char* verb() const {
    switch (operation) {
      case SecretLane::Operation::read: return "read";
      case SecretLane::Operation::write: return "write";
      case SecretLane::Operation::remove: return "delete";
    }
    return "use";
  }

  SecureStorageResult failure(const QString& reason) const {
    SecureStorageResult result;
    result.error = QStringLiteral("secure storage could not %1 \"%2\": the Secret Service (D-Bus org.freedesktop.secrets) "
                                  "failed: %3")
                       .arg(QLatin1String(verb()), key, reason);
    return result;
  }
};

namespace {

const SecretSchema* schema() {
  static const QByteArray name = SecureStorage::schemaName().toUtf8();
  static const SecretSchema value = {
      name.constData(),
      SECRET_SCHEMA_NONE,
      {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &value;
}

QString secondsText(std::chrono::milliseconds timeout) { return QString::number(double(timeout.count()) / 1000.0); }

}  // namespace

// The GLib callbacks, with access to the lane's loop-thread side.
struct SecretServiceCallbacks {
  struct Pending {
    SecretServiceLane* lane;
    std::shared_ptr<SecretServiceCall> call;
  };

  static void deletePending(gpointer data) { delete static_cast<Pending*>(data); }

  static gboolean enqueue(gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    pending->lane->enqueue(pending->call);
    return G_SOURCE_REMOVE;
  }

  static gboolean quit(gpointer data) {
    auto* lane = static_cast<SecretServiceLane*>(data);
    if (lane->current_) lane->queue_.push_back(std::exchange(lane->current_, nullptr));
    for (const auto& call : lane->queue_) {
      g_cancellable_cancel(call->cancellable);
      if (call->timer) g_source_destroy(std::exchange(call->timer, nullptr));
    }
    g_main_loop_quit(lane->loop_);
    return G_SOURCE_REMOVE;
  }

  static gboolean timedOut(gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    SecretServiceCall& call = *pending->call;
    call.timer = nullptr;
    call.settle(call.failure(QStringLiteral("no answer within %1 s (is the keyring locked?)")
                                 .arg(secondsText(pending->lane->timeout_))));
    g_cancellable_cancel(call.cancellable);
    if (pending->lane->current_ == pending->call) {
      // Abandoned: libsecret may never end it (an unanswered unlock prompt), the next call goes on.
      pending->lane->current_.reset();
      pending->lane->startNext();
    }
    return G_SOURCE_REMOVE;
  }

  static SecureStorageResult failed(const SecretServiceCall& call, GError* error) {
    const SecureStorageResult result = call.failure(QString::fromUtf8(error->message));
    g_error_free(error);
    return result;
  }

  static void looked(GObject*, GAsyncResult* async, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_finish(async, &error);
    SecureStorageResult result;
    if (error) {
      result = failed(*pending->call, error);
    } else {
      result.ok = true;
      if (secret) result.value = QString::fromUtf8(secret);
    }
    if (secret) secret_password_free(secret);
    pending->call->settle(std::move(result));
    pending->lane->finished(pending->call);
  }

  static void stored(GObject*, GAsyncResult* async, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    const gboolean ok = secret_password_store_finish(async, &error);
    SecureStorageResult result;
    if (error) {
      result = failed(*pending->call, error);
    } else if (!ok) {
      result.error = QStringLiteral("secure storage could not write \"%1\": the Secret Service refused it")
                         .arg(pending->call->key);
    } else {
      result.ok = true;
    }
    pending->call->settle(std::move(result));
    pending->lane->finished(pending->call);
  }

  static void cleared(GObject*, GAsyncResult* async, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    secret_password_clear_finish(async, &error);  // false without error: nothing was stored
    SecureStorageResult result;
    if (error) {
      result = failed(*pending->call, error);
    } else {
      result.ok = true;
    }
    pending->call->settle(std::move(result));
    pending->lane->finished(pending->call);
  }
};

SecretServiceLane::SecretServiceLane(std::chrono::milliseconds timeout)
    : timeout_(timeout), context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
  thread_ = std::thread([this] {
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
}

SecretServiceLane::~SecretServiceLane() {
  {
    std::lock_guard lock(openMutex_);
    for (const auto& weak : open_) {
      if (const CallPtr call = weak.lock()) {
        call->settle(call->failure(QStringLiteral("the store was closed before an answer came")));
      }
    }
    open_.clear();
  }
  // Quitting from inside the loop: a quit before the loop runs would be lost.
  g_main_context_invoke_full(context_, G_PRIORITY_HIGH, &SecretServiceCallbacks::quit, this, nullptr);
  thread_.join();
  queue_.clear();
  current_.reset();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

QFuture<SecureStorageResult> SecretServiceLane::submit(Operation operation, const QString& key, const QString& value,
                                                      std::chrono::steady_clock::time_point deadline) {
  auto call = std::make_shared<SecretServiceCall>();
  call->operation = operation;
  call->key = key;
  call->keyBytes = key.toUtf8();
  call->value = value.toUtf8();
  call->deadline = deadline;
  call->promise.start();
  QFuture<SecureStorageResult> future = call->promise.future();
  {
    std::lock_guard lock(openMutex_);
    std::erase_if(open_, [](const std::weak_ptr<SecretServiceCall>& weak) { return weak.expired(); });
    open_.push_back(call);
  }
  g_main_context_invoke_full(context_, G_PRIORITY_DEFAULT, &SecretServiceCallbacks::enqueue,
                             new SecretServiceCallbacks::Pending{this, call}, &SecretServiceCallbacks::deletePending);
  return future;
}

void SecretServiceLane::enqueue(const CallPtr& call) {
  if (call->settled) return;  // closed meanwhile
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(call->deadline - std::chrono::steady_clock::now());
  call->timer = g_timeout_source_new(guint(std::max<std::int64_t>(0, left.count())));
  g_source_set_callback(call->timer, &SecretServiceCallbacks::timedOut, new SecretServiceCallbacks::Pending{this, call},
                        &SecretServiceCallbacks::deletePending);
  g_source_attach(call->timer, context_);
  g_source_unref(call->timer);  // the context keeps it until it fires or is destroyed
  queue_.push_back(call);
  startNext();
}

void SecretServiceLane::startNext() {
  while (!current_ && !queue_.empty()) {
    CallPtr call = queue_.front();
    queue_.erase(queue_.begin());
    if (call->settled) continue;  // ran out of time while waiting
    current_ = call;
    auto* pending = new SecretServiceCallbacks::Pending{this, call};
    const char* key = call->keyBytes.constData();
    switch (call->operation) {
      case Operation::read:
        secret_password_lookup(schema(), call->cancellable, &SecretServiceCallbacks::looked, pending, "key", key, nullptr);
        break;
      case Operation::write: {
        const QByteArray label = QStringLiteral("Tolvane: %1").arg(call->key).toUtf8();
        secret_password_store(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), call->value.constData(),
                              call->cancellable, &SecretServiceCallbacks::stored, pending, "key", key, nullptr);
        call->value.fill('\0');  // libsecret holds its own copy now
        break;
      }
      case Operation::remove:
        secret_password_clear(schema(), call->cancellable, &SecretServiceCallbacks::cleared, pending, "key", key, nullptr);
        break;
    }
  }
}

void SecretServiceLane::finished(const CallPtr& call) {
  if (call->timer) {
    g_source_destroy(call->timer);
    call->timer = nullptr;
  }
  if (current_ != call) return;  // abandoned at its deadline; the lane has moved on
  current_.reset();
  startNext();
}

}  // namespace platform

extern "C" __attribute__((visibility("default"))) platform::SecretLane* tolvane_open_secret_lane(std::int64_t timeoutMs) {
  return new platform::SecretServiceLane(std::chrono::milliseconds(timeoutMs));
}
