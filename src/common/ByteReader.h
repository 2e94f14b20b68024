// Reading a file's bytes: front to back, where each read is known to fit
// (Has), or where reading past the end is reported (Next); or at an offset,
// where what lies past the end reads as 0. Little-endian words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    explicit ByteReader(std::string_view bytes) : bytes_(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) {}

    bool Has(std::size_t count) const { return bytes_.size() - position_ >= count; }
    // These read what Has() said is there.
    std::uint8_t Byte() { return bytes_[position_++]; }
    std::int16_t Int16() {
        const auto word = static_cast<std::uint16_t>(bytes_[position_] | bytes_[position_ + 1] << 8);
        position_ += 2;
        return static_cast<std::int16_t>(word);
    }
    std::uint32_t Uint32() {
        std::uint32_t word = 0;
        for (std::size_t i = 4; i-- > 0;) word = word << 8 | bytes_[position_ + i];
        position_ += 4;
        return word;
    }
    std::span<const std::uint8_t> Take(std::size_t count) {
        const std::span<const std::uint8_t> taken = bytes_.subspan(position_, count);
        position_ += count;
        return taken;
    }

    // False at the end.
    bool Next(std::uint8_t& byte) {
        if (position_ >= bytes_.size()) return false;
        byte = bytes_[position_++];
        return true;
    }

    unsigned ByteAt(std::size_t offset) const { return offset < bytes_.size() ? bytes_[offset] : 0u; }
    unsigned WordAt(std::size_t offset) const { return offset + 1 < bytes_.size() ? bytes_[offset] | unsigned{bytes_[offset + 1]} << 8 : 0u; }
    void Seek(std::size_t offset) { position_ = offset; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};
