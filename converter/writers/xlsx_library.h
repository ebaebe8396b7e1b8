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

#include <string>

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

}  // namespace converter
