#include "driver/velmora.hpp"
#include "support/failure.hpp"

#include <cstdio>
#include <exception>
#include <new>
#include <system_error>

namespace {

int report(const char* nature, const char* message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s %s\n", nature, message);
    std::fflush(stderr);
    return 1;
}

} // namespace

// The program: the experiment runs in the making of the root object. Any failure ends the
// program with a report of its nature and message on standard error and exit status 1.
int main() {
    try {
        velmora::Velmora run;
    } catch (const velmora::Failure& failure) {
        return report(failure.nature().c_str(), failure.message().c_str());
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
