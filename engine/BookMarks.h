#pragma once

// The marks a book puts before its headings (a site's name, 正文, 《》目录),
// as its first look finds them: a few short byte strings kept in place, so
// that holding them allocates nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarnu {

// A mark is at most this many characters long, and so at most this many
// bytes in either encoding.
inline constexpr std::size_t MaxBookMarkCharacters = 8;
inline constexpr std::size_t MaxBookMarkBytes = MaxBookMarkCharacters * 4;

// The most marks a book is taken to have.
inline constexpr std::size_t MaxBookMarks = 4;

struct TBookMarks {
    std::array<std::array<char, MaxBookMarkBytes>, MaxBookMarks> Bytes{};
    std::array<std::uint8_t, MaxBookMarks> Lengths{};
    std::size_t Count = 0;

    std::string_view Mark(std::size_t i) const { return {Bytes[i].data(), Lengths[i]}; }

    // Adds the mark unless there is no room or it is longer than a mark can be.
    void Add(std::string_view mark) {
        if (Count == MaxBookMarks || mark.empty() || mark.size() > MaxBookMarkBytes)
            return;
        for (std::size_t i = 0; i < mark.size(); ++i)
            Bytes[Count][i] = mark[i];
        Lengths[Count++] = static_cast<std::uint8_t>(mark.size());
    }
};

} // namespace tarnu
