#include "app/app.h"

#include <cstdio>

namespace app {
int main(int, char**) {
    std::puts("gearshift: nothing to run yet");
    return 0;
}
}  // namespace app
