/*
 * Feeds the bytes to a new uchardet detector, takes the charset it names and upper-cases it,
 * deleting the detector once it was created.
 */
#include "engine/CharsetDetector.h"

#include <algorithm>
#include <cctype>
#include <uchardet/uchardet.h>

namespace tarnu {

std::string DetectorCharsetName(std::string_view bytes) {
    uchardet_t detector = uchardet_new();
    if (detector == nullptr)
        return {};
    std::string name;
    // When the detector rejects the data, the name stays empty.
    if (uchardet_handle_data(detector, bytes.data(), bytes.size()) == 0) {
        uchardet_data_end(detector);
        name = uchardet_get_charset(detector);
    }
    uchardet_delete(detector);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return name;
}

} // namespace tarnu
