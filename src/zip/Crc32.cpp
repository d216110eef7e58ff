#include "zip/Crc32.h"

#include "zip/Crc32Internal.h"

std::uint32_t Crc32Update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t n) {
    if (bytes == nullptr) {
        return 0;
    }
    return Crc32UpdateByTables(crc, bytes, n);
}
