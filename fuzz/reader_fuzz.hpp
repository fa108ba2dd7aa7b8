#pragma once

// Runs one reference file reader on the fuzzer's input as the text of a file. A reader may
// fail only with the program's failure type.

#include "flight/reference_files.hpp"
#include "support/failure.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

template <class Read>
int fuzz_reader(const std::uint8_t* data, std::size_t size, Read read) {
    velmora::ReferenceFile reference(std::string(reinterpret_cast<const char*>(data), size),
                                     "fuzz input");
    try {
        read(reference);
    } catch (const velmora::Failure&) {
    }
    return 0;
}
