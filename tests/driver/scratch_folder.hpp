#pragma once

// Moved to the test kit; this forwards until every test includes it from there.
#include "testkit/scratch_folder.hpp"

namespace velmora::testing_support {
using velmora::read_whole_file;
using velmora::ScratchFolder;
using velmora::write_whole_file;
} // namespace velmora::testing_support
