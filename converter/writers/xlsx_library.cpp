#include "converter/writers/xlsx_library.h"

#include <optional>

#include "runtime/platform/shared_library.h"

namespace converter {
namespace {

struct Loaded {
  std::optional<XlsxLibrary> functions;
  std::string why;
};

template <typename Function>
bool take(const runtime::platform::SharedLibrary& library, const char* name, Function& function,
          std::string& why) {
  function = reinterpret_cast<Function>(library.symbol(name));
  if (function == nullptr && why.empty()) why = std::string(name) + " is not in the library";
  return function != nullptr;
}

Loaded load() {
  Loaded loaded;
  const std::string name = std::string("libxlsxwriter.so.") + LXW_SOVERSION;
  const std::optional<runtime::platform::SharedLibrary> library =
      runtime::platform::SharedLibrary::open(name, loaded.why);
  if (!library) return loaded;
  XlsxLibrary lxw{};
  bool all = true;
#define TALLYVERSE_TAKE(function) all = take(*library, #function, lxw.function, loaded.why) && all
  TALLYVERSE_TAKE(workbook_new_opt);
  TALLYVERSE_TAKE(workbook_add_worksheet);
  TALLYVERSE_TAKE(workbook_add_chartsheet);
  TALLYVERSE_TAKE(workbook_add_chart);
  TALLYVERSE_TAKE(workbook_add_format);
  TALLYVERSE_TAKE(workbook_set_properties);
  TALLYVERSE_TAKE(workbook_validate_sheet_name);
  TALLYVERSE_TAKE(workbook_close);
  TALLYVERSE_TAKE(lxw_workbook_free);
  TALLYVERSE_TAKE(worksheet_write_string);
  TALLYVERSE_TAKE(worksheet_write_number);
  TALLYVERSE_TAKE(worksheet_set_column);
  TALLYVERSE_TAKE(worksheet_freeze_panes);
  TALLYVERSE_TAKE(worksheet_autofilter);
  TALLYVERSE_TAKE(format_set_num_format);
  TALLYVERSE_TAKE(format_set_bold);
  TALLYVERSE_TAKE(chartsheet_set_chart);
  TALLYVERSE_TAKE(chart_title_set_name);
  TALLYVERSE_TAKE(chart_set_high_low_lines);
  TALLYVERSE_TAKE(chart_series_set_name);
  TALLYVERSE_TAKE(chart_series_set_marker_type);
  TALLYVERSE_TAKE(chart_series_set_marker_size);
  TALLYVERSE_TAKE(chart_series_set_line);
  TALLYVERSE_TAKE(chart_legend_set_position);
  TALLYVERSE_TAKE(chart_axis_set_num_format);
  TALLYVERSE_TAKE(chart_add_series);
#undef TALLYVERSE_TAKE
  if (all) loaded.functions = lxw;
  return loaded;
}

}  // namespace

const XlsxLibrary* xlsxLibrary(std::string* why) {
  static const Loaded loaded = load();
  if (!loaded.functions && why != nullptr) *why = loaded.why;
  return loaded.functions ? &*loaded.functions : nullptr;
}

}  // namespace converter
