#pragma once

#include <cstdint>

namespace Engine {

enum class BlendFactor : uint8_t {
    Zero,
    One,
    SrcColor,
    OneMinusSrcColor,
    DstColor,
    OneMinusDstColor,
    SrcAlpha,
    OneMinusSrcAlpha,
    DstAlpha,
    OneMinusDstAlpha,
};
enum class BlendOp : uint8_t { Add, Subtract, ReverseSubtract, Min, Max };
// "@ztest off" in a shader file means Always: every fragment passes (and writes depth if ZWrite is on).
enum class CompareFunction : uint8_t {
    Never,
    Less,
    Equal,
    LessEqual,
    Greater,
    NotEqual,
    GreaterEqual,
    Always
};
enum class CullMode : uint8_t { Off, Back, Front };

// Fixed-function state of one shader pass. The defaults are those of an opaque pass.
struct RenderState {
    bool blend = false;
    BlendFactor srcColor = BlendFactor::One;
    BlendFactor dstColor = BlendFactor::Zero;
    BlendFactor srcAlpha = BlendFactor::One;
    BlendFactor dstAlpha = BlendFactor::Zero;
    BlendOp blendOp = BlendOp::Add;
    CompareFunction depthTest = CompareFunction::LessEqual;
    bool depthWrite = true;
    CullMode cull = CullMode::Back;
    uint8_t colorMask = 0xF;  // bits R=1, G=2, B=4, A=8

    constexpr bool operator==(const RenderState&) const = default;
};

}  // namespace Engine
