#pragma once

#include <QString>

#include <optional>

namespace app::account {

enum class AuthMode { password, code, registration, reset };

// The send-code type of a mode: "login", "register" or "reset".
QString sendCodeType(AuthMode mode);
bool isValidEmail(const QString& trimmedEmail);
// At least 8 characters with a letter and a digit; not trimmed.
bool isValidPassword(const QString& password);
// The first failing rule's message of the sign-in dialog, or none.
std::optional<QString> validateAuthInput(AuthMode mode, const QString& email, const QString& password,
                                         const QString& confirmation, const QString& code);
// The first failing rule's message of the change-password dialog, or none.
std::optional<QString> validatePasswordChange(const QString& oldPassword, const QString& newPassword,
                                              const QString& confirmation);

}  // namespace app::account
