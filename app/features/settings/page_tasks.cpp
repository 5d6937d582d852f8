#include "app/features/settings/page_tasks.h"

#include "app/core/storage/directory_access_validator.h"

namespace app {

QString failureText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const DirectoryValidationException& e) {
    return e.text();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

}  // namespace app
