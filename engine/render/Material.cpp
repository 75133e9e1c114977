/*
 * Looks up two shader property ids once each and keeps them in function-local statics.
 */
#include "engine/render/Material.h"

namespace Engine {

int Material::ColorId() {
    static const int id = Shader::PropertyToID("_Color");
    return id;
}

int Material::MainTexId() {
    static const int id = Shader::PropertyToID("_MainTex");
    return id;
}

}  // namespace Engine
