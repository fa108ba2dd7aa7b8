#pragma once

namespace velmora {

// The object storage reaches the private fields of the stored classes through this one type;
// each stored class names it as a friend. It is defined with the storage itself.
struct StorageAccess;

} // namespace velmora
