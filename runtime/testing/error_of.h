// The code of the error an operation raises, or nothing, for tables of
// expected failures in tests:
//   EXPECT_EQ(errorOf([&] { files.openFile(0, "A:X", FileMode::Input); }),
//             ErrorCode::BadFileNumber);
#pragma once

#include <functional>
#include <optional>

#include "runtime/errors/errors.h"

namespace runtime::testing {

inline std::optional<ErrorCode> errorOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Error& error) {
    return error.code();
  }
  return std::nullopt;
}

}  // namespace runtime::testing
