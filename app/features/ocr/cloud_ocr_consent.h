#pragma once

#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include "common/lifetime.h"

namespace app {

class Prefs;

// The user's consent to upload images to a cloud OCR provider, asked once per provider and kept in
// the preference "settings.ocrCloudConsent" (a JSON list of provider ids). Asked of a consent that
// goes meanwhile (its window closed), the answer is no.
class CloudOcrConsent {
 public:
  // Asks the user; true when the user agreed.
  using Ask = std::function<QCoro::Task<bool>(QString providerId, QString label)>;

  CloudOcrConsent(Prefs* prefs, Ask ask) : prefs_(prefs), ask_(std::move(ask)) {}

  // True when consent was given before or is given now; without a way to ask, false.
  QCoro::Task<bool> ensure(QString providerId, QString label);

 private:
  Prefs* prefs_;
  Ask ask_;
  common::Lifetime lifetime_;  // last: it ends first
};

}  // namespace app
