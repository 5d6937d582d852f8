#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace app {

// The account screens in both looks against a loopback stand-in of the maker's service: the menu's
// account card signed out and signed in (with an avatar picture), the account and devices pages,
// the sign-in dialog in each mode, the password change, the About page idle and with an update,
// the agreement dialog loading, failed and loaded, the product information, and the request
// failure dialog. `save` settles and writes the window. Needs the session's keyring.
void accountShots(const std::function<void(QWidget* window, const QString& name)>& save);

}  // namespace app
