// The push button: a child window of the system's "BUTTON" class.
#pragma once

#include <windows.h>

#include <string>

#include "gui/component.h"

namespace b64pdf::gui {

class TButton : public TComponent {
  public:
    using TComponent::TComponent;

    // Left, Top, Width, Height, Caption, TabOrder, OnClick.
    void ReadProperty(const LayoutProperty& property, const TPublished& published) override;

    int TabOrder() const { return tabOrder_; }
    HWND Handle() const { return handle_; }

    // Multiplies position and size by `m` / `d`, as for a screen of another resolution.
    void ScaleBy(int m, int d);
    // Makes the child window in `parent`'s client area, with `font` and the command id `id`.
    void CreateHandle(HWND parent, HFONT font, int id);
    // Runs OnClick with this button as the sender.
    void Click();

    TNotifyEvent OnClick;

  private:
    int left_ = 0, top_ = 0, width_ = 75, height_ = 25;
    std::string caption_;
    int tabOrder_ = 0;
    HWND handle_ = nullptr;
};

}  // namespace b64pdf::gui
