#include "replay/Records.h"

#include <zlib.h>

namespace replay::records {

std::uint32_t checksum(const std::uint8_t* data, std::size_t size) {
    return static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), data, static_cast<uInt>(size)));
}

}  // namespace replay::records
