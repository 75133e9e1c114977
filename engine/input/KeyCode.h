#pragma once

namespace Engine {

// Keyboard keys the game can ask about. Drivers map their platform's key codes onto these; keys with no
// entry here are not reported.
// clang-format off
enum class KeyCode {
    None = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Escape, Space, Return, Backspace, Tab,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
};
// clang-format on

// One past the last key, for tables indexed by key.
inline constexpr int KeyCodeCount = static_cast<int>(KeyCode::RightAlt) + 1;

}  // namespace Engine
