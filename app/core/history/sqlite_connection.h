#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "common/coded_failure.h"

struct sqlite3;
struct sqlite3_stmt;

namespace app {

// A failed SQLite call: carries SQLite's result code and message.
class SqliteError : public common::CodedFailure {
 public:
  SqliteError(int resultCode, const std::string& message);
  int resultCode() const noexcept { return resultCode_; }  // SQLite's own

 private:
  int resultCode_;
};

// A bound or read value: NULL, integer, double, text or blob.
using SqlValue = std::variant<std::monostate, std::int64_t, double, QString, QByteArray>;

class SqliteStatement;

// One open connection. Every statement takes its values as bound parameters. The connection may be
// used from several threads: exec and run take mutex(), and a statement holds it from prepare to its
// end, so no two threads are ever inside SQLite on this connection at once. That is what lets the
// connection skip SQLite's own per-call locking. Callers hold mutex() across anything else that must
// not interleave.
class SqliteConnection {
 public:
  enum class Access { readWrite, readOnly };
  explicit SqliteConnection(const QString& path, Access access = Access::readWrite);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // Runs fixed SQL text (no parameters), possibly several statements.
  void exec(const char* sql);
  SqliteStatement prepare(const char* sql);
  // Prepares, binds, and runs to the end; returns the number of changed rows.
  int run(const char* sql, const std::vector<SqlValue>& params = {});

  std::recursive_mutex& mutex() { return mutex_; }
  sqlite3* handle() const { return db_; }
  [[noreturn]] void fail(int code) const;

 private:
  sqlite3* db_ = nullptr;
  std::recursive_mutex mutex_;
};

class SqliteStatement {
 public:
  SqliteStatement(SqliteConnection& connection, sqlite3_stmt* stmt, std::unique_lock<std::recursive_mutex> lock);
  ~SqliteStatement();
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  void bindAll(const std::vector<SqlValue>& params);
  // Back to before the first step, to run again with new bindings.
  void reset();
  // True while a row is available.
  bool step();

  int columnCount() const;
  QString columnName(int index) const;
  int columnIndex(const char* name) const;  // -1 when absent
  // The positions of a fixed list of names (one with static storage, told apart by its address),
  // -1 where absent: found once per statement, so reading a row by name costs no look-up per value.
  const std::vector<int>& columnIndexes(std::span<const char* const> names) const;
  // The stored type of a column (SQLITE_INTEGER ... SQLITE_NULL) without reading its value.
  int columnType(int index) const;
  SqlValue value(int index) const;
  SqlValue value(const char* name) const;
  bool isNull(const char* name) const;
  // The bytes of a text or blob column without a copy, valid until the next step(); none for other
  // types. For reads of many rows where each value would cost an allocation.
  std::optional<QByteArrayView> textBytes(int index) const;
  std::optional<QByteArrayView> blobBytes(int index) const;
  // The same for a column that columnType() has just given as text, without asking again.
  QByteArrayView knownTextBytes(int index) const;

 private:
  std::unique_lock<std::recursive_mutex> lock_;  // released after the statement is finalized
  SqliteConnection* connection_;
  sqlite3_stmt* stmt_;
  // Column positions by name, read once: rows are read by name.
  mutable std::vector<std::string> names_;
  mutable std::unordered_map<std::string_view, int> positions_;
  mutable std::vector<std::pair<const char* const*, std::vector<int>>> indexLists_;
};

// Readers of SqlValue that enforce the stored type (a wrong type is a corrupt row).
std::optional<QString> optionalText(const SqlValue& value, const char* column);
QString requiredText(const SqlValue& value, const char* column);
std::optional<std::int64_t> optionalInt(const SqlValue& value, const char* column);

}  // namespace app
