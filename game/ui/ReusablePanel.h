#pragma once

namespace GameUI {

// A panel whose copy, once hidden, the UI factory may show again in place of a new copy, its state set
// back to what a new copy starts with (its appearance played again, no subscriber of its last showing
// left), so that a panel shown again and again in play builds nothing. The factory keeps at most one
// such copy of a kind; any other hidden copy goes as usual.
class IReusablePanel {
public:
    virtual ~IReusablePanel() = default;

    // Asked inside the panel's Closed: its Hide then takes it out of the scene by deactivating it,
    // instead of destroying it. Holds for that one showing.
    virtual void KeepForReuse() = 0;
    // Whether Reopen may run now: out of the scene since an earlier frame (within the frame it leaves, a
    // hidden panel may still receive calls meant for the one that closed).
    virtual bool ReadyToReopen() const = 0;
    // Shows it as a new copy is shown.
    virtual void Reopen() = 0;
};

}  // namespace GameUI
