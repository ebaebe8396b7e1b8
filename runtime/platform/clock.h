#pragma once
namespace runtime::platform {
class Clock;  // declared in full by its module
}
