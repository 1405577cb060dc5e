/*
 * Cuts a path down to its bare file name and lowers the letters after the first.
 */
#include "gui/title.h"

namespace b64pdf::gui {

std::string ApplicationTitle(std::string_view exePath) {
    const std::size_t slash = exePath.find_last_of("\\/:");
    std::string_view name = slash == std::string_view::npos ? exePath : exePath.substr(slash + 1);
    // Without a stop, find gives npos and the name stays whole.
    name = name.substr(0, name.find('.'));
    std::string title(name);
    for (std::size_t i = 1; i < title.size(); ++i) {
        if (title[i] >= 'A' && title[i] <= 'Z') title[i] = static_cast<char>(title[i] - 'A' + 'a');
    }
    return title;
}

}  // namespace b64pdf::gui
