#include <cstdio>

int main() {
    std::fputs("The experiment is not built yet.\n", stderr);
    return 1;
}
