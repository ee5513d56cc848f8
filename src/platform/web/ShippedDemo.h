// The title's demo replay (data/demo.zvr), carried inside the page's program: the page has
// no files. The build writes its bytes into a source of their own (web/CMakeLists.txt).
#pragma once

#include <cstddef>
#include <cstdint>

extern const std::uint8_t kShippedDemoBytes[];
extern const std::size_t kShippedDemoSize;
