// libFuzzer target: the replay reader on any bytes. It must refuse or accept, never crash,
// read out of bounds or hang; and what it accepts must write back to a file that reads as
// the same replay (not always the same bytes: a number may be written with spare bytes).
#include "replay/Records.h"
#include "replay/ReplayReader.h"
#include "replay/ReplayWriter.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(const std::uint8_t* data, std::size_t size) {
    const replay::ReadResult read = replay::decode(data, size);
    if (read.ok()) {
        const std::vector<std::uint8_t> bytes = replay::encode(read.replay);
        const replay::ReadResult again = replay::decode(bytes.data(), bytes.size());
        if (!again.ok() || !(again.replay == read.replay)) std::abort();
    } else if (read.message.empty()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check(data, size);
    // The same bytes with a checksum that fits them, so that mutations reach what the
    // reader checks only in an intact file: the rules version and the records' sense.
    if (size >= 10) {
        std::vector<std::uint8_t> sealed(data, data + size);
        const std::uint32_t crc = replay::records::checksum(sealed.data(), size - 4);
        for (std::size_t i = 0; i < 4; ++i) sealed[size - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
        check(sealed.data(), size);
    }
    return 0;
}
