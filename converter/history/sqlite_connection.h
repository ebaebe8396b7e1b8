// One SQLite connection and its prepared statements, for the quote
// database (not a general wrapper: only what it uses).
//
// Every failure of the library becomes one line naming the database as its
// user knows it and the reason (failureReason), thrown as SqliteFailed;
// the public classes catch it where their call ends, roll back and keep
// the line:
//
//   SqliteConnection db(library, "quotes.db", "quotes.db", SQLITE_OPEN_READWRITE);
//   SqliteStatement count(db, "SELECT count(*) FROM quotes");
//   count.step() -> true;  count.integer(0) -> 1534423
//   ... a full disk: throws SqliteFailed{"quotes.db: database or disk is full"}
//
// Columns and parameters count from 0 here (SQLite's parameters count from
// 1; the statement adds it). A connection and its statements are used by
// one thread at a time: they are opened without the library's own locks.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "converter/history/sqlite_library.h"

namespace converter {

class SqliteFailed : public std::exception {
 public:
  explicit SqliteFailed(std::string line) : line_(std::move(line)) {}
  const std::string& line() const { return line_; }
  const char* what() const noexcept override { return line_.c_str(); }

 private:
  std::string line_;
};

// The reason of a failed call as the user reads it: the host's own words
// where the library met a refusal of the host (a file that cannot be opened,
// read or written: "Permission denied", "Input/output error"), else the
// library's ("database or disk is full", "file is not a database",
// "database is locked").
std::string failureReason(const SqliteLibrary& library, sqlite3* db, int code);

// A text's length as the library takes it (an int): its size, or the most
// an int holds for a text longer (no text of a capture is).
int sqliteLength(std::string_view text);

class SqliteConnection {
 public:
  // Opens the file; shown is the name failures give.
  SqliteConnection(const SqliteLibrary& library, const std::string& file, std::string shown,
                   int flags);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // Runs statements that give no rows.
  void exec(const char* sql);
  // Throws the failure of a call that gave this code.
  [[noreturn]] void fail(int code) const;
  // Throws a failure of the program's own, with its reason.
  [[noreturn]] void fail(std::string_view reason) const;
  // Whether a transaction is open (none after a failure that ended it).
  bool inTransaction() const;
  // Rolls back the transaction open, if any, and never throws: a rollback
  // that fails leaves the journal for the next opener to roll back.
  void rollbackQuietly() noexcept;

  const SqliteLibrary& library() const { return library_; }
  sqlite3* handle() const { return db_; }
  const std::string& shown() const { return shown_; }

 private:
  const SqliteLibrary& library_;
  std::string shown_;
  sqlite3* db_ = nullptr;
};

class SqliteStatement {
 public:
  SqliteStatement(SqliteConnection& connection, std::string_view sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Parameter `index` (from 0) of the next run. A text is used where it
  // lies, so it must stay until the run's last step.
  void bindText(int index, std::string_view text);
  void bindInteger(int index, std::int64_t value);
  void bindNull(int index);
  // The next row: true while there is one, false at the end (the statement
  // then starts again at the next step).
  bool step();
  // Ends a run before its last row, keeping the parameters.
  void reset();
  // A run of a statement that gives no rows.
  void run() {
    while (step()) {
    }
  }

  // Column `index` (from 0) of the row step() gave.
  bool isNull(int index) const;
  double real(int index) const;
  std::int64_t integer(int index) const;
  // The text, good until the next step or reset.
  std::string_view text(int index) const;

 private:
  SqliteConnection& connection_;
  const SqliteLibrary& library_;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace converter
