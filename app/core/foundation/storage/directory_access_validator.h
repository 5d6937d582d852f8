#pragma once

#include <QString>

#include <exception>
#include <functional>

#include "common/coded_failure.h"

namespace app {

enum class DirectoryValidationFailure { empty, missing, notDirectory, notWritable };

class DirectoryValidationException : public common::CodedFailure {
 public:
  DirectoryValidationException(DirectoryValidationFailure failure, QString path, QString cause = {});
  DirectoryValidationFailure failure() const { return failure_; }
  const QString& path() const { return path_; }
  const QString& cause() const { return cause_; }  // why the probe failed, for notWritable
  // "DirectoryValidationException(DirectoryValidationFailure.missing, /shots)"
  QString text() const;

 private:
  DirectoryValidationFailure failure_;
  QString path_;
  QString cause_;
};

// Checks a folder before it is adopted: it exists, is a folder and takes a probe file.
class DirectoryAccessValidator {
 public:
  // Throws on failure with the reason; the default writes and deletes a probe file.
  using WriteProbe = std::function<void(const QString& folder)>;

  explicit DirectoryAccessValidator(WriteProbe probe = defaultProbe) : probe_(std::move(probe)) {}

  // The absolute path of the folder; throws DirectoryValidationException.
  QString validateExisting(const QString& path) const;

  static void defaultProbe(const QString& folder);

 private:
  WriteProbe probe_;
};

}  // namespace app
