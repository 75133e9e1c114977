#pragma once

// What the renderer keeps per GL context, released in one go before the context goes away.
namespace Engine::detail {

void ReleaseRenderResources();  // all of the below, in a safe order (Graphics.cpp)

void ReleaseTemporaryRenderTextures();  // RenderTexture.cpp
void ReleaseBuiltinTextures();          // Texture2D.cpp
void ReleaseShaderLibrary();            // Shader.cpp
void ForgetFormatSupport();             // GraphicsDevice.cpp
void ReleaseGraphicsState();            // Graphics.cpp

}  // namespace Engine::detail
