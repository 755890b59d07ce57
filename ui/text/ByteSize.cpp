#include "ui/text/ByteSize.h"

#include <iterator>

TByteSize ScaleBytes(double bytes) {
    static const char* const Units[] = {"KB", "MB", "GB", "TB", "PB"};
    if (bytes < 1024)
        return {.Value = bytes, .Unit = {}};
    std::size_t unit = 0;
    bytes /= 1024;
    while (bytes >= 1024 && unit + 1 < std::size(Units)) {
        bytes /= 1024;
        ++unit;
    }
    return {.Value = bytes, .Unit = QLatin1String(Units[unit])};
}
