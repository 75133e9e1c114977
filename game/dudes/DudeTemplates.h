#pragma once

namespace Engine {
class TemplateLibrary;
}

namespace CoreMechanic::Dudes {

// Registers the builders of the things that walk on the painting and the ground they walk on:
//   "Dude"            assets/templates/Dude.json: the chunky character, its agent, collider, animation
//                     controller, animators and effect references, and its procedural model
//   "Bomb"            assets/templates/Bomb.json: the round rolling bomb with its fuse and spark
//   "Ground"          assets/templates/Ground.json: the walkable surface over the painting and the spawn
//                     strips beside the view, with the ground plane the spawn rays hit
//   "ExplosionEffect" a particle effect (the effects library's format) whose particles kill the dudes
//                     they touch
// Every tunable is template data; a missing or wrong field throws Engine::TemplateError naming the file
// and the field. Materials are made per copy and live with it; the meshes are shared by the copies of one
// template (so the renderer draws each part of every dude, or bomb, in one instanced draw).
void RegisterDudeTemplates(Engine::TemplateLibrary& library);

}  // namespace CoreMechanic::Dudes
