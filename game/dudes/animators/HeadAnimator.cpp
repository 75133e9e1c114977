/*
 * Both calls only switch the playing flag; cancelling the token does not clear it.
 */
#include "game/dudes/animators/HeadAnimator.h"

namespace CoreMechanic::Dudes::Animators {

void HeadAnimator::BeginAnimate(Engine::CancellationToken) { SetIsPlaying(true); }

void HeadAnimator::EndAnimate() { SetIsPlaying(false); }

}  // namespace CoreMechanic::Dudes::Animators
