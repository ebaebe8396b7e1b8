#include "converter/history/sqlite_connection.h"

#include <cerrno>
#include <cstring>
#include <limits>

namespace converter {

std::string failureReason(const SqliteLibrary& library, sqlite3* db, int code) {
  const int primary = code & 0xff;
  // A journal that cannot be made in the database's folder: the library
  // tells it so only where the host said EACCES.
  if (code == SQLITE_READONLY_DIRECTORY) return std::strerror(EACCES);
  // The host's errno is kept for exactly these two (sqlite3SystemError); for
  // every other code it is whatever an earlier call left.
  if (db != nullptr && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR)) {
    if (const int host = library.system_errno(db); host != 0) return std::strerror(host);
  }
  // A full disk is SQLITE_FULL with no errno: the library's words tell it.
  if (db != nullptr) return library.errmsg(db);
  return library.errstr(code);
}

SqliteConnection::SqliteConnection(const SqliteLibrary& library, const std::string& file,
                                   std::string shown, int flags)
    : library_(library), shown_(std::move(shown)) {
  const int code = library_.open_v2(file.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code != SQLITE_OK) {
    const std::string line = shown_ + ": " + failureReason(library_, db_, code);
    library_.close_v2(db_);
    db_ = nullptr;
    throw SqliteFailed(line);
  }
  library_.extended_result_codes(db_, 1);
}

SqliteConnection::~SqliteConnection() {
  rollbackQuietly();
  library_.close_v2(db_);
}

void SqliteConnection::exec(const char* sql) {
  if (const int code = library_.exec(db_, sql, nullptr, nullptr, nullptr); code != SQLITE_OK) {
    fail(code);
  }
}

void SqliteConnection::fail(int code) const {
  throw SqliteFailed(shown_ + ": " + failureReason(library_, db_, code));
}

void SqliteConnection::fail(std::string_view reason) const {
  throw SqliteFailed(shown_ + ": " + std::string(reason));
}

bool SqliteConnection::inTransaction() const {
  return db_ != nullptr && library_.get_autocommit(db_) == 0;
}

void SqliteConnection::rollbackQuietly() noexcept {
  if (inTransaction()) library_.exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

SqliteStatement::SqliteStatement(SqliteConnection& connection, std::string_view sql)
    : connection_(connection), library_(connection.library()) {
  const int code =
      library_.prepare_v3(connection_.handle(), sql.data(), static_cast<int>(sql.size()),
                          SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
  if (code != SQLITE_OK) connection_.fail(code);
}

SqliteStatement::~SqliteStatement() {
  library_.finalize(statement_);
}

int sqliteLength(std::string_view text) {
  // Texts of captures are short; one past the library's int is no text of
  // theirs.
  return text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())
             ? std::numeric_limits<int>::max()
             : static_cast<int>(text.size());
}

namespace {}  // namespace

void SqliteStatement::bindText(int index, std::string_view text) {
  // A text of no bytes still needs an address that is not null, or it
  // would be bound as NULL.
  const char* bytes = text.data() != nullptr ? text.data() : "";
  if (const int code =
          library_.bind_text(statement_, index + 1, bytes, sqliteLength(text), SQLITE_STATIC);
      code != SQLITE_OK) {
    connection_.fail(code);
  }
}

void SqliteStatement::bindInteger(int index, std::int64_t value) {
  if (const int code = library_.bind_int64(statement_, index + 1, value); code != SQLITE_OK) {
    connection_.fail(code);
  }
}

void SqliteStatement::bindNull(int index) {
  if (const int code = library_.bind_null(statement_, index + 1); code != SQLITE_OK) {
    connection_.fail(code);
  }
}

bool SqliteStatement::step() {
  const int code = library_.step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) {
    library_.reset(statement_);
    return false;
  }
  // The reason is taken before the reset, which makes the statement ready
  // for another run.
  const SqliteFailed failed(connection_.shown() + ": " +
                            failureReason(library_, connection_.handle(), code));
  library_.reset(statement_);
  throw failed;
}

void SqliteStatement::reset() {
  library_.reset(statement_);
}

bool SqliteStatement::isNull(int index) const {
  return library_.column_type(statement_, index) == SQLITE_NULL;
}

double SqliteStatement::real(int index) const {
  return library_.column_double(statement_, index);
}

std::int64_t SqliteStatement::integer(int index) const {
  return library_.column_int64(statement_, index);
}

std::string_view SqliteStatement::text(int index) const {
  const unsigned char* bytes = library_.column_text(statement_, index);
  const int length = library_.column_bytes(statement_, index);
  if (bytes == nullptr) return {};
  return {reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)};
}

}  // namespace converter
