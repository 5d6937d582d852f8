#pragma once

#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace app {

// The picture at an account's avatar address: http or https only, at most 4 MB within 15 s,
// decoded off the GUI thread within 16 megapixels. A null image when any of that fails; the card
// then shows the initial.
QCoro::Task<QImage> loadAvatarPicture(QNetworkAccessManager& network, QString address);

}  // namespace app
