#pragma once

namespace GameUI {

class GalleryPanel;

namespace Interfaces {
class ILevelUI;
class INextButton;
class IProgressBar;
class IRateUs;
class ISettingsUI;
}  // namespace Interfaces

// Makes the screen's panels from their templates, at most one live instance of each kind; creating a
// panel shows it. A panel that reports Closed is forgotten, so the next request makes a fresh one.
class IUIFactory {
public:
    virtual ~IUIFactory() = default;

    // The UI root; made once at start-up, before any panel is asked for.
    virtual void SpawnRoot() = 0;
    virtual Interfaces::ILevelUI& GetLevelUI() = 0;
    virtual Interfaces::IProgressBar& GetProgressBar() = 0;
    virtual Interfaces::INextButton& GetNextButton() = 0;
    virtual Interfaces::ISettingsUI& GetSettings() = 0;
    virtual Interfaces::IRateUs& GetRateUs() = 0;
    // The gallery of won paintings, or null where there is none (a factory without one).
    virtual GalleryPanel* GetGallery() { return nullptr; }
};

}  // namespace GameUI
