#pragma once
namespace runtime::platform {
class Folders;  // declared in full by its module
}
