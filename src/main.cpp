#include "Version.h"

#include <cstdio>

int main() {
    std::printf("skidloop %s\n", skidloopVersion());
    return 0;
}
