#pragma once
namespace runtime::platform {
class Terminal;  // declared in full by its module
}
