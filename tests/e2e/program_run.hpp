#pragma once

// Moved to the test kit; this forwards until every test includes it from there.
#include "testkit/program_run.hpp"

namespace velmora::testing_support {
using velmora::ProgramRun;
} // namespace velmora::testing_support
