/*
 * Passes the fuzzer's bytes, as an in-memory file, to the best-fit reader.
 */
#include "reader_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz_reader(data, size,
                       [](velmora::ReferenceFile& file) { velmora::read_best_fit(file); });
}
