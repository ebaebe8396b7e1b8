// The functions of SQLite that the quote database calls,
// loaded the first time one is asked for (runtime/platform/shared_library.h)
// instead of before the program starts: most runs write no database, and
// need not pay for relocating the library (the same reasoning as
// converter/writers/xlsx_library.h).
//
//   std::string why;
//   if (const SqliteLibrary* sql = sqliteLibrary(&why)) sql->open_v2(...);
//   else ... why: "libsqlite3.so.0: cannot open shared object file: ..."
//
// Loading it also sets what the whole process shares of the library, once,
// before any connection is opened: no memory statistics are kept (each
// allocation would take a lock), and a file name is a file name, never a
// "file:" URI (Debian's build reads URIs by default).
#pragma once

#include <sqlite3.h>

#include <string>

namespace converter {

struct SqliteLibrary {
  decltype(&::sqlite3_libversion_number) libversion_number;
  decltype(&::sqlite3_open_v2) open_v2;
  decltype(&::sqlite3_close_v2) close_v2;
  decltype(&::sqlite3_errmsg) errmsg;
  decltype(&::sqlite3_errstr) errstr;
  decltype(&::sqlite3_extended_result_codes) extended_result_codes;
  decltype(&::sqlite3_system_errno) system_errno;
  decltype(&::sqlite3_busy_timeout) busy_timeout;
  decltype(&::sqlite3_exec) exec;
  decltype(&::sqlite3_prepare_v3) prepare_v3;
  decltype(&::sqlite3_step) step;
  decltype(&::sqlite3_reset) reset;
  decltype(&::sqlite3_finalize) finalize;
  decltype(&::sqlite3_bind_text) bind_text;
  decltype(&::sqlite3_bind_int64) bind_int64;
  decltype(&::sqlite3_bind_null) bind_null;
  decltype(&::sqlite3_column_type) column_type;
  decltype(&::sqlite3_column_text) column_text;
  decltype(&::sqlite3_column_bytes) column_bytes;
  decltype(&::sqlite3_column_double) column_double;
  decltype(&::sqlite3_column_int64) column_int64;
  decltype(&::sqlite3_get_autocommit) get_autocommit;
  decltype(&::sqlite3_db_readonly) db_readonly;
  decltype(&::sqlite3_config) config;
  decltype(&::sqlite3_initialize) initialize;
  // A virtual table of the program's own (the quote database's rows to write).
  decltype(&::sqlite3_create_module_v2) create_module_v2;
  decltype(&::sqlite3_declare_vtab) declare_vtab;
  decltype(&::sqlite3_result_text) result_text;
  decltype(&::sqlite3_result_double) result_double;
  decltype(&::sqlite3_result_int64) result_int64;
};

// The library (libsqlite3.so.0, the soname of every SQLite 3), loaded once
// on any thread; nullptr where it cannot be, with why set to the reason.
const SqliteLibrary* sqliteLibrary(std::string* why = nullptr);

}  // namespace converter
