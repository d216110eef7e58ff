#include "zip/Crc32.h"

#include "zip/Crc32Internal.h"

std::uint32_t Crc32Update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t n) {
    if (bytes == nullptr) {
        return 0;
    }
#ifdef SENDER_CRC32_FOLDING
    // The processor is asked once; both ways give the same value.
    static const bool folding = Crc32FoldingAvailable();
    if (folding) {
        return Crc32UpdateByFolding(crc, bytes, n);
    }
#endif
    return Crc32UpdateByTables(crc, bytes, n);
}
