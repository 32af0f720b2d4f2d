// Images: any bytes decode to a texture of the stated size or to none with a reason. Chunk checksums are
// set right before decoding, so that mutations reach the decoder rather than its checksum test.
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/render/Texture.h"

namespace {

std::uint32_t crc32(const unsigned char* p, std::size_t n) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

void fixChecksums(std::vector<unsigned char>& b) {
    std::size_t at = 8;
    while (at + 12 <= b.size()) {
        std::size_t len = (std::size_t{b[at]} << 24) | (std::size_t{b[at + 1]} << 16) | (std::size_t{b[at + 2]} << 8) | b[at + 3];
        if (len > b.size() - at - 12) break;
        std::uint32_t crc = crc32(&b[at + 4], len + 4);
        std::size_t c = at + 8 + len;
        for (int k = 0; k < 4; ++k) b[c + static_cast<std::size_t>(k)] = static_cast<unsigned char>(crc >> (24 - 8 * k));
        at = c + 4;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto bytes = fuzz::bytes(data, size);
    fixChecksums(bytes);
    std::string error;
    auto tex = engine::Texture::decode(bytes, &error);
    if (!tex && error.empty()) std::abort();
    if (tex && tex->data().size() != static_cast<std::size_t>(tex->width()) * tex->height() * 4) std::abort();
    return 0;
}
