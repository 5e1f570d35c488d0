// Writes the reference renders' file from the engine as it is built: run only to record the
// engine's sound on purpose, never to make a failing comparison pass.
#include "ReferenceRender.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    using namespace dsptest::reference;
    std::vector<std::vector<Channel>> all;
    for (const Case& c : cases()) all.push_back(renderCase(c));
    if (!writeFile(argv[1], all)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
