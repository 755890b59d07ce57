#pragma once

// A count of bytes in the units Chinese desktops write: by 1024, but named
// KB, MB, GB, not KiB.

#include <QLatin1String>

struct TByteSize {
    double Value = 0;   // in Unit
    QLatin1String Unit; // "KB" … "PB"; empty under 1024 bytes, when Value is the bytes
};

TByteSize ScaleBytes(double bytes);
