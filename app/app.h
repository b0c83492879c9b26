// The executable's entry: parses the command line and runs the chosen mode.
#pragma once

namespace app {
int main(int argc, char** argv);
}
