#pragma once

#include "common/json.h"

namespace app {

// The session map a translation tab is restored from, as its restore message carries it.
class TranslationMigration {
 public:
  // The saved translation window session in its current form: language texts as product labels,
  // the detected code canonical, "translationSchema" 2. Idempotent; keys it does not know stay.
  static common::Json migrateSession(const common::Json& session);
};

}  // namespace app
