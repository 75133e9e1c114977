#pragma once

#include "engine/scene/Component.h"

namespace GameUI {

// Fits its own RectTransform's anchors to the screen's safe area, so what lies inside it keeps clear of
// notches and system bars. Read each time it is enabled; later changes wait for the next enable.
class SafeArea : public Engine::Component {
protected:
    void OnEnable() override;
};

}  // namespace GameUI
