#pragma once

#include <memory>
#include <string>

namespace velmora {

// A reference file read number by number from its start, either a regular file opened by path
// or text in memory. Reals are read as the C library's "%f" reads them and rounded to single
// precision; integers by the file's own rule (see read_integer). A numeral may be of any length:
// it is never held whole. The file is closed when the reader goes.
class ReferenceFile {
public:
    // Opens path for reading as text. A file that cannot be opened is an "Operating system
    // error." whose message is the C library's reason ("No such file or directory"). Anything
    // but a regular file (a folder, a FIFO, a device) is refused at once, without waiting on it,
    // as an "Operating system error." that names the file.
    explicit ReferenceFile(const std::string& path);
    // Reads text in memory; name is used in failure messages.
    ReferenceFile(std::string text, std::string name);
    ~ReferenceFile();
    ReferenceFile(const ReferenceFile&) = delete;
    ReferenceFile& operator=(const ReferenceFile&) = delete;

    // Skips white space, reads one real (optional sign, digits with an optional decimal point,
    // an optional exponent), then skips the white space after it. A file that has ended is a
    // "Runtime I/O error." with "FILE: unable to read REAL value."; a real beyond the range of
    // single precision is a "Runtime I/O error." that names the file, line and column.
    float read_real();
    // Skips blanks, tabs, carriage returns and line feeds, then reads an optional sign and
    // decimal digits; the character that ends the number stays unread. A file that has ended
    // reads as 0.
    int read_integer();

private:
    int get();
    void unget(int c);
    bool refill();
    [[noreturn]] void fail_malformed(int line, int column, const char* what) const;
    [[noreturn]] void fail_unreadable(const std::string& reason) const;

    // The open file; -1 for text in memory and once the file has ended.
    int descriptor_ = -1;
    std::unique_ptr<char[]> buffer_;
    std::string text_;
    const char* next_ = nullptr;
    const char* end_ = nullptr;
    std::string name_;
    int line_ = 1;
    int column_ = 1;
    int previous_column_ = 1;
};

} // namespace velmora
