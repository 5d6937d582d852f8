#pragma once

#include <QString>

#include "common/coded_failure.h"

namespace app {

// A failed install.
class ModelDownloadFailure : public common::CodedFailure {
 public:
  using CodedFailure::CodedFailure;
};

// The disk preflight found too little free space ("diskSpace").
class ModelStorageException : public ModelDownloadFailure {
 public:
  using ModelDownloadFailure::ModelDownloadFailure;
};

class ModelInUseException : public common::CodedFailure {
 public:
  explicit ModelInUseException(QString modelId)
      : CodedFailure(TextOnly{}, code(), ("模型正在使用中，无法卸载：" + modelId).toStdString()),
        modelId_(std::move(modelId)) {}
  const QString& modelId() const { return modelId_; }
  // The code the model settings show and answer with.
  static QString code() { return QStringLiteral("MODEL_IN_USE"); }

 private:
  QString modelId_;
};

// The install's cancel token was cancelled; not a ModelDownloadFailure.
class ModelDownloadCancelled : public common::CodedFailure {
 public:
  explicit ModelDownloadCancelled(const QString& reason)
      : CodedFailure(TextOnly{}, QStringLiteral("MODEL_DOWNLOAD_CANCELLED"),
                     ("Download cancelled" + (reason.isEmpty() ? QString() : ": " + reason)).toStdString()) {}
};

// A model folder or lease that is not where the caller expects it.
class ModelStateError : public common::CodedFailure {
 public:
  explicit ModelStateError(const QString& message)
      : CodedFailure(message.toStdString(), QStringLiteral("MODEL_STATE_ERROR"), message, nullptr) {}
};

}  // namespace app

namespace app {

// A file-system step of an install or uninstall failed: what and where.
class ModelFileError : public common::CodedFailure {
 public:
  explicit ModelFileError(const QString& message)
      : CodedFailure(message.toStdString(), QStringLiteral("MODEL_FILE_ERROR"), message, nullptr) {}
};

}  // namespace app
