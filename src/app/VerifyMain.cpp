// zolga-verify: the verifier alone, with no window, sound or storage. The page's build of it
// runs under Node (`node zolga-verify.js`), compiled as the page's game is, so that what it
// computes stands for the page's WebAssembly:
//
//   zolga-verify FILE                  the summary line, then every checkpoint the game
//                                      computed and its end (as `zolga-replaybot checkpoints`)
//   zolga-verify --time FILE [ROUNDS]  the verifier's time for FILE, the mean of ROUNDS (5)
//
// Exit status as for `zolga-virade --verify`: 0 agrees, 1 diverges, 2 refused or misused.
#include "app/Verify.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && first != "--time") return runVerify(first, true);
    if ((argc == 3 || argc == 4) && first == "--time") {
        char* end = nullptr;
        const long rounds = argc == 4 ? std::strtol(argv[3], &end, 10) : 5;
        if (argc == 4 && (*end != '\0' || rounds < 1 || rounds > 100000)) {
            std::fprintf(stderr, "zolga-verify: ROUNDS must be a whole number from 1 to 100000, not \"%s\"\n", argv[3]);
            return 2;
        }
        return runVerifyTiming(argv[2], static_cast<int>(rounds));
    }
    std::fputs("usage: zolga-verify FILE\n       zolga-verify --time FILE [ROUNDS]\n", stderr);
    return 2;
}
