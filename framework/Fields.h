// Walking the fields of a text split at a marker, with no list of them made: for callers that turn a
// million fields into something else in one pass. Field k is the k-th call; there is always one
// more field than there are markers. Letters in the marker match either case, as everywhere in the
// text functions (Text.h).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fw {

// Where `marker` next occurs in `source` from `from` on, letter case ignored; npos for nowhere.
std::size_t FindMarker(std::string_view source, std::string_view marker, std::size_t from);

namespace fields_detail {

inline bool HasAsciiLetter(std::string_view text) {
    for (char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            return true;
    }
    return false;
}

// Offsets of bytes equal to `byte` in text[i, i + block), as bits; block is 16 or 8.
#if defined(__SSE2__)
inline constexpr std::size_t kBlock = 16;
inline std::uint32_t BlockHits(const char* text, std::size_t i, char byte) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(byte))));
}
#endif

} // namespace fields_detail

template <typename Field> void ForEachField(std::string_view source, std::string_view marker, Field&& field) {
    if (marker.empty()) {
        field(source);
        return;
    }
    if (fields_detail::HasAsciiLetter(marker)) {
        std::size_t start = 0;
        for (std::size_t at; (at = FindMarker(source, marker, start)) != std::string_view::npos;
             start = at + marker.size())
            field(source.substr(start, at - start));
        field(source.substr(start));
        return;
    }
    // A marker without letters: its first byte is looked for a block of bytes at a time, and each
    // hit compared in full, rather than one search call per field.
    const char* text = source.data();
    const std::size_t size = source.size();
    std::size_t start = 0;
    auto candidate = [&](std::size_t at) {
        if (at < start || at + marker.size() > size)
            return; // inside the marker just taken, or too near the end
        for (std::size_t k = 1; k < marker.size(); ++k) {
            if (text[at + k] != marker[k])
                return;
        }
        field(source.substr(start, at - start));
        start = at + marker.size();
    };
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + fields_detail::kBlock <= size; i += fields_detail::kBlock) {
        for (std::uint32_t hits = fields_detail::BlockHits(text, i, marker[0]); hits != 0; hits &= hits - 1)
            candidate(i + static_cast<std::size_t>(std::countr_zero(hits)));
    }
#else
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        constexpr std::uint64_t kHighs = 0x8080808080808080ull;
        const std::uint64_t first = kOnes * static_cast<unsigned char>(marker[0]);
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, text + i, 8);
            word ^= first; // bytes equal to the marker's first byte are now zero
            // The high bit of every zero byte, and of some bytes just above one: each is compared.
            for (std::uint64_t hits = (word - kOnes) & ~word & kHighs; hits != 0; hits &= hits - 1) {
                std::size_t at = i + static_cast<std::size_t>(std::countr_zero(hits) / 8);
                if (text[at] == marker[0])
                    candidate(at);
            }
        }
    }
#endif
    for (; i < size; ++i) {
        if (text[i] == marker[0])
            candidate(i);
    }
    field(source.substr(start));
}

} // namespace fw
