#include "driver/velmora.hpp"
#include "support/failure.hpp"

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <system_error>

namespace {

int report(const std::string& text) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    return 1;
}

int report(const char* nature, const char* message) {
    return report(std::string(nature) + " " + message);
}

} // namespace

// The program: the experiment runs in the making of the root object. Any failure ends the
// program with a report of its nature and message on standard error and exit status 1.
int main() {
    try {
        velmora::Velmora run;
    } catch (const velmora::Failure& failure) {
        return report(failure.report());
    } catch (const std::bad_alloc&) {
        return report(velmora::operating_system_error, "Out of memory.");
    } catch (const std::system_error& error) {
        return report(velmora::operating_system_error, error.what());
    } catch (const std::exception& error) {
        return report("Internal error.", error.what());
    } catch (...) {
        return report("Internal error.", "An unknown exception.");
    }
    return 0;
}
