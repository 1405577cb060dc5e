// The system's file-open dialog.
#pragma once

#include <windows.h>

#include <string>

#include "gui/component.h"

namespace b64pdf::gui {

class TOpenDialog : public TComponent {
  public:
    using TComponent::TComponent;

    // Shows the dialog modally, owned by `owner`, starting at FileName. True when the user
    // confirmed a file; FileName then holds its full path. A typed name need not exist.
    bool Execute(HWND owner);

    // UTF-8; kept from one run to the next.
    std::string FileName;
};

}  // namespace b64pdf::gui
