#include "app/core/account/session/account_input_rules.h"

#include <QRegularExpression>

namespace app::account {

QString sendCodeType(AuthMode mode) {
  switch (mode) {
    case AuthMode::registration: return QStringLiteral("register");
    case AuthMode::reset: return QStringLiteral("reset");
    default: return QStringLiteral("login");
  }
}

bool isValidEmail(const QString& trimmedEmail) {
  static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
  return pattern.match(trimmedEmail).hasMatch();
}

bool isValidPassword(const QString& password) {
  static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
  static const QRegularExpression digit(QStringLiteral("[0-9]"));
  return password.size() >= 8 && letter.match(password).hasMatch() && digit.match(password).hasMatch();
}

std::optional<QString> validateAuthInput(AuthMode mode, const QString& email, const QString& password,
                                         const QString& confirmation, const QString& code) {
  if (!isValidEmail(email.trimmed())) return QStringLiteral("请输入正确的邮箱地址");
  if (mode == AuthMode::password) {
    if (password.isEmpty()) return QStringLiteral("请输入密码");
    return std::nullopt;
  }
  static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
  if (!sixDigits.match(code.trimmed()).hasMatch()) return QStringLiteral("请输入 6 位数字验证码");
  if ((mode == AuthMode::registration || mode == AuthMode::reset) && !isValidPassword(password))
    return QStringLiteral("密码至少 8 位，需含字母和数字");
  if (mode == AuthMode::registration && password != confirmation) return QStringLiteral("两次输入的密码不一致");
  return std::nullopt;
}

std::optional<QString> validatePasswordChange(const QString& oldPassword, const QString& newPassword,
                                              const QString& confirmation) {
  if (oldPassword.isEmpty() || !isValidPassword(newPassword))
    return QStringLiteral("请输入旧密码，新密码至少 8 位并含字母和数字");
  if (newPassword != confirmation) return QStringLiteral("两次输入的新密码不一致");
  return std::nullopt;
}

}  // namespace app::account
