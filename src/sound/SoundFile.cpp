// Where the desktop's sounds come from: files under Sounds/, read by ALUT. The page
// links its own answer instead (web/alut/Alut.cpp).
#include "sound/SoundBank.h"

#include <filesystem>
#include <system_error>

bool soundFileReadable(const char* path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}
