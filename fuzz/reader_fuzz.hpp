#pragma once

// Runs one reference file reader on the fuzzer's input as the content of a file. A reader may
// fail only with the program's failure type.

#include "flight/reference_files.hpp"
#include "support/failure.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>

template <class Read>
int fuzz_reader(const std::uint8_t* data, std::size_t size, Read read) {
    // An empty buffer cannot back a memory file everywhere; a file of one blank reads alike.
    static const std::uint8_t blank = ' ';
    std::FILE* file = size == 0 ? fmemopen(const_cast<std::uint8_t*>(&blank), 1, "r")
                                : fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    if (file == nullptr) {
        return 0;
    }
    velmora::ReferenceFile reference(file, "fuzz input");
    try {
        read(reference);
    } catch (const velmora::Failure&) {
    }
    return 0;
}
