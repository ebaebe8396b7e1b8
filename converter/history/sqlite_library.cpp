#include "converter/history/sqlite_library.h"

#include <optional>

#include "runtime/platform/shared_library.h"

namespace converter {
namespace {

using Loaded = runtime::platform::LoadedFunctions<SqliteLibrary>;

// Every SQLite 3 library has had this soname; the headers do not name it.
constexpr const char* kLibraryName = "libsqlite3.so.0";

Loaded load() {
  Loaded loaded;
  const std::optional<runtime::platform::SharedLibrary> library =
      runtime::platform::SharedLibrary::open(kLibraryName, loaded.why);
  if (!library) return loaded;
  SqliteLibrary sql{};
  bool all = true;
#define TALLYVERSE_TAKE(member, symbol) all = library->take(#symbol, sql.member, loaded.why) && all
  TALLYVERSE_TAKE(libversion_number, sqlite3_libversion_number);
  TALLYVERSE_TAKE(open_v2, sqlite3_open_v2);
  TALLYVERSE_TAKE(close_v2, sqlite3_close_v2);
  TALLYVERSE_TAKE(errmsg, sqlite3_errmsg);
  TALLYVERSE_TAKE(errstr, sqlite3_errstr);
  TALLYVERSE_TAKE(extended_result_codes, sqlite3_extended_result_codes);
  TALLYVERSE_TAKE(system_errno, sqlite3_system_errno);
  TALLYVERSE_TAKE(busy_timeout, sqlite3_busy_timeout);
  TALLYVERSE_TAKE(exec, sqlite3_exec);
  TALLYVERSE_TAKE(prepare_v3, sqlite3_prepare_v3);
  TALLYVERSE_TAKE(step, sqlite3_step);
  TALLYVERSE_TAKE(reset, sqlite3_reset);
  TALLYVERSE_TAKE(finalize, sqlite3_finalize);
  TALLYVERSE_TAKE(bind_text, sqlite3_bind_text);
  TALLYVERSE_TAKE(bind_int64, sqlite3_bind_int64);
  TALLYVERSE_TAKE(bind_null, sqlite3_bind_null);
  TALLYVERSE_TAKE(column_type, sqlite3_column_type);
  TALLYVERSE_TAKE(column_text, sqlite3_column_text);
  TALLYVERSE_TAKE(column_bytes, sqlite3_column_bytes);
  TALLYVERSE_TAKE(column_double, sqlite3_column_double);
  TALLYVERSE_TAKE(column_int64, sqlite3_column_int64);
  TALLYVERSE_TAKE(get_autocommit, sqlite3_get_autocommit);
  TALLYVERSE_TAKE(db_readonly, sqlite3_db_readonly);
  TALLYVERSE_TAKE(config, sqlite3_config);
  TALLYVERSE_TAKE(initialize, sqlite3_initialize);
  TALLYVERSE_TAKE(create_module_v2, sqlite3_create_module_v2);
  TALLYVERSE_TAKE(declare_vtab, sqlite3_declare_vtab);
  TALLYVERSE_TAKE(result_text, sqlite3_result_text);
  TALLYVERSE_TAKE(result_double, sqlite3_result_double);
  TALLYVERSE_TAKE(result_int64, sqlite3_result_int64);
#undef TALLYVERSE_TAKE
  if (!all) return loaded;
  // What the connections rely on came by SQLite 3.24: sqlite3_prepare_v3
  // (3.20) and the upsert (INSERT ... ON CONFLICT DO UPDATE, 3.24).
  if (sql.libversion_number() < 3024000) {
    loaded.why = std::string(kLibraryName) + " is older than SQLite 3.24";
    return loaded;
  }
  // Only possible before the library is first initialized, which nothing
  // else in the program does; a library already in use keeps its settings.
  sql.config(SQLITE_CONFIG_MEMSTATUS, 0);
  sql.config(SQLITE_CONFIG_URI, 0);
  if (const int code = sql.initialize(); code != SQLITE_OK) {
    loaded.why = std::string(kLibraryName) + ": " + sql.errstr(code);
    return loaded;
  }
  loaded.functions = sql;
  return loaded;
}

}  // namespace

const SqliteLibrary* sqliteLibrary(std::string* why) {
  static const Loaded loaded = load();
  return loaded.functionsOr(why);
}

}  // namespace converter
