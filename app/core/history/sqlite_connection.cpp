#include "app/core/history/sqlite_connection.h"

#include <sqlite3.h>

#include "common/private_path.h"

namespace app {

SqliteError::SqliteError(int resultCode, const std::string& message)
    : CodedFailure(TextOnly{}, QStringLiteral("SQLITE_ERROR"), message), resultCode_(resultCode) {}

SqliteConnection::SqliteConnection(const QString& path, Access access) {
  const bool writable = access == Access::readWrite;
  // SQLite would create the file (and its WAL and shared-memory files after it) 0644.
  if (writable && !path.isEmpty() && path != QLatin1String(":memory:") && !path.startsWith(QLatin1String("file:"))) {
    common::createPrivateFileIfMissing(path);
  }
  const QByteArray utf8 = path.toUtf8();
  // No per-call locking inside SQLite: mutex_ already keeps every use of the connection to one thread
  // at a time (see the class comment), and SQLite's lock was taken for each column read.
  const int rc = sqlite3_open_v2(utf8.constData(), &db_,
                                 (writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
                                     SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqliteError(rc, "cannot open " + utf8.toStdString() + ": " + message);
  }
  sqlite3_extended_result_codes(db_, 1);
}

SqliteConnection::~SqliteConnection() { sqlite3_close_v2(db_); }

void SqliteConnection::fail(int code) const {
  throw SqliteError(code, std::string(sqlite3_errmsg(db_)) + " (SQLite result " + std::to_string(code) + ")");
}

void SqliteConnection::exec(const char* sql) {
  std::lock_guard lock(mutex_);
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    const std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw SqliteError(rc, text + " (SQLite result " + std::to_string(rc) + ")");
  }
}

SqliteStatement SqliteConnection::prepare(const char* sql) {
  std::unique_lock lock(mutex_);
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) fail(rc);
  return SqliteStatement(*this, stmt, std::move(lock));
}

int SqliteConnection::run(const char* sql, const std::vector<SqlValue>& params) {
  std::lock_guard lock(mutex_);
  SqliteStatement stmt = prepare(sql);
  stmt.bindAll(params);
  while (stmt.step()) {
  }
  return sqlite3_changes(db_);
}

SqliteStatement::SqliteStatement(SqliteConnection& connection, sqlite3_stmt* stmt,
                                 std::unique_lock<std::recursive_mutex> lock)
    : lock_(std::move(lock)), connection_(&connection), stmt_(stmt) {}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : lock_(std::move(other.lock_)), connection_(other.connection_), stmt_(other.stmt_) {
  other.stmt_ = nullptr;
  other.names_.clear();
  other.positions_.clear();
  other.indexLists_.clear();
}

void SqliteStatement::bindAll(const std::vector<SqlValue>& params) {
  for (size_t i = 0; i < params.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    int rc = SQLITE_OK;
    const SqlValue& v = params[i];
    if (std::holds_alternative<std::monostate>(v)) {
      rc = sqlite3_bind_null(stmt_, index);
    } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
      rc = sqlite3_bind_int64(stmt_, index, *n);
    } else if (const auto* d = std::get_if<double>(&v)) {
      rc = sqlite3_bind_double(stmt_, index, *d);
    } else if (const auto* s = std::get_if<QString>(&v)) {
      const QByteArray utf8 = s->toUtf8();
      rc = sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    } else {
      const QByteArray& b = std::get<QByteArray>(v);
      rc = sqlite3_bind_blob(stmt_, index, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) connection_->fail(rc);
  }
}

void SqliteStatement::reset() {
  // Its code repeats the last step's error, which that step already threw.
  sqlite3_reset(stmt_);
}

bool SqliteStatement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  connection_->fail(rc);
}

int SqliteStatement::columnCount() const { return sqlite3_column_count(stmt_); }

QString SqliteStatement::columnName(int index) const {
  return QString::fromUtf8(sqlite3_column_name(stmt_, index));
}

int SqliteStatement::columnIndex(const char* name) const {
  if (names_.empty()) {
    const int count = columnCount();
    names_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) names_.emplace_back(sqlite3_column_name(stmt_, i));
    // The first of equal names wins, as a search from the left would find it.
    for (int i = count - 1; i >= 0; --i) positions_[names_[static_cast<size_t>(i)]] = i;
  }
  const auto found = positions_.find(name);
  return found == positions_.end() ? -1 : found->second;
}

const std::vector<int>& SqliteStatement::columnIndexes(std::span<const char* const> names) const {
  for (const auto& [key, indexes] : indexLists_) {
    if (key == names.data()) return indexes;
  }
  std::vector<int> indexes;
  indexes.reserve(names.size());
  for (const char* name : names) indexes.push_back(columnIndex(name));
  return indexLists_.emplace_back(names.data(), std::move(indexes)).second;
}

int SqliteStatement::columnType(int index) const { return sqlite3_column_type(stmt_, index); }

SqlValue SqliteStatement::value(int index) const {
  if (index < 0) return std::monostate{};
  switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, index));
    case SQLITE_FLOAT:
      return sqlite3_column_double(stmt_, index);
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
      return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, index));
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, index));
      return QByteArray(data, sqlite3_column_bytes(stmt_, index));
    }
    default:
      return std::monostate{};
  }
}

std::optional<QByteArrayView> SqliteStatement::textBytes(int index) const {
  if (sqlite3_column_type(stmt_, index) != SQLITE_TEXT) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  return QByteArrayView(text, sqlite3_column_bytes(stmt_, index));
}

QByteArrayView SqliteStatement::knownTextBytes(int index) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  return QByteArrayView(text, sqlite3_column_bytes(stmt_, index));
}

std::optional<QByteArrayView> SqliteStatement::blobBytes(int index) const {
  if (sqlite3_column_type(stmt_, index) != SQLITE_BLOB) return std::nullopt;
  const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, index));
  return QByteArrayView(data, sqlite3_column_bytes(stmt_, index));
}

SqlValue SqliteStatement::value(const char* name) const {
  const int index = columnIndex(name);
  if (index < 0) return std::monostate{};
  return value(index);
}

bool SqliteStatement::isNull(const char* name) const {
  return std::holds_alternative<std::monostate>(value(name));
}

std::optional<QString> optionalText(const SqlValue& value, const char* column) {
  if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
  if (const auto* s = std::get_if<QString>(&value)) return *s;
  throw std::runtime_error(std::string("column ") + column + " is not text");
}

QString requiredText(const SqlValue& value, const char* column) {
  auto text = optionalText(value, column);
  if (!text) throw std::runtime_error(std::string("column ") + column + " is NULL");
  return *text;
}

std::optional<std::int64_t> optionalInt(const SqlValue& value, const char* column) {
  if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
  if (const auto* n = std::get_if<std::int64_t>(&value)) return *n;
  throw std::runtime_error(std::string("column ") + column + " is not an integer");
}

}  // namespace app
