// The functions of libxlsxwriter that the workbooks call, loaded the first
// time a workbook is asked for (runtime/platform/shared_library.h) instead of before
// the program starts: the library brings libcrypto, whose loading was most
// of the start-up of every run, the many that write no workbook among them.
//
//   std::string why;
//   if (const XlsxLibrary* lxw = xlsxLibrary(&why)) lxw->workbook_new_opt(...);
//   else ... why: "libxlsxwriter.so.4: cannot open shared object file: ..."
#pragma once

#include <xlsxwriter.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace converter {

struct XlsxLibrary {
  decltype(&::workbook_new_opt) workbook_new_opt;
  decltype(&::workbook_add_worksheet) workbook_add_worksheet;
  decltype(&::workbook_add_chartsheet) workbook_add_chartsheet;
  decltype(&::workbook_add_chart) workbook_add_chart;
  decltype(&::workbook_add_format) workbook_add_format;
  decltype(&::workbook_set_properties) workbook_set_properties;
  decltype(&::workbook_validate_sheet_name) workbook_validate_sheet_name;
  decltype(&::workbook_close) workbook_close;
  decltype(&::lxw_workbook_free) lxw_workbook_free;
  decltype(&::worksheet_write_string) worksheet_write_string;
  decltype(&::worksheet_write_number) worksheet_write_number;
  decltype(&::worksheet_set_column) worksheet_set_column;
  decltype(&::worksheet_freeze_panes) worksheet_freeze_panes;
  decltype(&::worksheet_autofilter) worksheet_autofilter;
  decltype(&::format_set_num_format) format_set_num_format;
  decltype(&::format_set_bold) format_set_bold;
  decltype(&::chartsheet_set_chart) chartsheet_set_chart;
  decltype(&::chart_title_set_name) chart_title_set_name;
  decltype(&::chart_set_high_low_lines) chart_set_high_low_lines;
  decltype(&::chart_series_set_name) chart_series_set_name;
  decltype(&::chart_series_set_marker_type) chart_series_set_marker_type;
  decltype(&::chart_series_set_marker_size) chart_series_set_marker_size;
  decltype(&::chart_series_set_line) chart_series_set_line;
  decltype(&::chart_legend_set_position) chart_legend_set_position;
  decltype(&::chart_axis_set_num_format) chart_axis_set_num_format;
  decltype(&::chart_add_series) chart_add_series;
};

// The library of the version the program was built with, loaded once (on
// any thread); nullptr where it cannot be, with why set to the reason.
const XlsxLibrary* xlsxLibrary(std::string* why = nullptr);

// Two things the library asks for are this program's own (xlsx_library.cpp
// defines them, and the program exports them, so that the dynamic linker
// binds the library's calls to them rather than to the C library's and its
// own), so that workbooks are written on several threads at once:
// - gmtime, which dates a workbook's document properties as it closes: the
//   C library's answers in one struct of the whole process, this one in a
//   struct of the calling thread;
// - lxw_tmpfile, the library's temporary files (a constant_memory sheet's
//   rows, each part of the zip while it is written): the library's own
//   names each file by rand(), seeded from a count it keeps in a static
//   variable, and makes it in its tmpdir, else $TMP or /tmp. This
//   program's keeps a file in memory while it holds at most
//   kLibraryFileInMemory bytes (most of a workbook's parts are a few
//   kilobytes, the sheet of a capture of 2,000 days 330 kB) and the files
//   of the whole process at most kLibraryFilesInMemory; a file whose next
//   bytes would pass either moves to chunks of one unnamed file of the
//   temporary folder (temporary_file.h: $TMPDIR, else /tmp), the folder the
//   workbooks name as the library's tmpdir: one file for all the files of a
//   workbook, so that a workbook holds a bounded number of descriptors,
//   whatever the number of its sheets.
constexpr std::size_t kLibraryFileInMemory = 1024 * 1024;
constexpr std::size_t kLibraryFilesInMemory = 64 * 1024 * 1024;

// The temporary files the library made for one workbook: the first failure
// they met (the library writes them without asking how the writes went),
// and those still open. A workbook's files are used on one thread at a
// time, as the workbook is.
class LibraryFiles {
 public:
  LibraryFiles();
  // Closes those still open.
  ~LibraryFiles();
  LibraryFiles(const LibraryFiles&) = delete;
  LibraryFiles& operator=(const LibraryFiles&) = delete;

  // The errno of the first failure, 0 while there is none.
  int failure() const { return failure_; }
  // Raises the first failure, if any: the temporary folder's (marked as its,
  // runtime::Error::inTemporaryFolder), or a full memory's.
  void raiseFailure() const;

  // Closes the files still open: a workbook_close that fails part way
  // frees the workbook and its sheets, but not the file of a
  // constant_memory sheet it had not copied yet (libxlsxwriter 1.1.4).
  void closeLeftOpen();

  // While a MadeFor lives, the temporary files the library makes on its
  // thread are these (which outlive them).
  //   { const LibraryFiles::MadeFor made(files); lxw->workbook_close(book); }
  //   files.closeLeftOpen();
  //   if (files.failure() != 0) ...   // ENOSPC: a part did not fit on the disk
  class MadeFor {
   public:
    explicit MadeFor(LibraryFiles& files);
    ~MadeFor();
    MadeFor(const MadeFor&) = delete;
    MadeFor& operator=(const MadeFor&) = delete;

   private:
    LibraryFiles* before_;
  };

 private:
  class File;   // one of them (xlsx_library.cpp)
  class Spill;  // where they all go past memory
  friend FILE* ::lxw_tmpfile(char* tmpdir);

  int failure_ = 0;
  std::vector<FILE*> open_;
  std::unique_ptr<Spill> spill_;
};

}  // namespace converter
