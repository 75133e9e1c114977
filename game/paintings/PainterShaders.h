#pragma once

namespace Engine {
class Shader;
}

namespace CoreMechanic::Paintings {

// The five shaders the painter is made with, as the scene's composition root sets them. Shaders are not
// owned: they live in the shader library for the context's lifetime.
class PainterShaders {
public:
    PainterShaders(Engine::Shader& colorShader, Engine::Shader& clearShader, Engine::Shader& animatedShader,
                   Engine::Shader& animatedAllShader, Engine::Shader& highlightShader)
        : colorShader(&colorShader),
          clearShader(&clearShader),
          animatedShader(&animatedShader),
          animatedAllShader(&animatedAllShader),
          highlightShader(&highlightShader) {}

    // A flat fill of one region; the painter itself does not use it.
    Engine::Shader& ColorShader() const { return *colorShader; }
    // Writes its main colour over the whole canvas (erasing).
    Engine::Shader& ClearShader() const { return *clearShader; }
    // Grows the target colour over one region from a focus point.
    Engine::Shader& AnimatedShader() const { return *animatedShader; }
    // Grows the target colour over the whole canvas from a focus point.
    Engine::Shader& AnimatedAllShader() const { return *animatedAllShader; }
    // A glow over one region; the painter itself does not use it.
    Engine::Shader& HighlightShader() const { return *highlightShader; }

private:
    Engine::Shader* colorShader;
    Engine::Shader* clearShader;
    Engine::Shader* animatedShader;
    Engine::Shader* animatedAllShader;
    Engine::Shader* highlightShader;
};

}  // namespace CoreMechanic::Paintings
