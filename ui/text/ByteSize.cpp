/*
 * Names the power ScaledBytes chose: power 0 keeps the raw bytes with no unit, power 1 is KB, 2 is
 * MB, and so on.
 */
#include "ui/text/ByteSize.h"

#include "engine/ProgressFigures.h"

TByteSize ScaleBytes(double bytes) {
    static const char* const Units[tarnu::MostBytePower] = {"KB", "MB", "GB", "TB", "PB"};
    const tarnu::TScaledBytes scaled = tarnu::ScaledBytes(bytes);
    if (scaled.Power == 0)
        return {.Value = bytes, .Unit = {}};
    return {.Value = scaled.Value, .Unit = QLatin1String(Units[scaled.Power - 1])};
}
