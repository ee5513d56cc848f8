// A data folder of the test's own as XDG_DATA_HOME (where the game keeps its high score and
// replays), removed with everything in it afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

class ScratchDataHome {
public:
    ScratchDataHome() {
        char name[] = "/tmp/zv-data-home-XXXXXX";
        path = ::mkdtemp(name);
        ::setenv("XDG_DATA_HOME", path.c_str(), 1);
    }
    ~ScratchDataHome() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchDataHome(const ScratchDataHome&) = delete;
    ScratchDataHome& operator=(const ScratchDataHome&) = delete;

    std::string path;
};
