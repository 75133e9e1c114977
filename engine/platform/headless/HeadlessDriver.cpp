/*
 * Steps the session by one constant delta until RunFrame returns false.
 */
#include "engine/platform/headless/HeadlessDriver.h"

#include "engine/platform/Session.h"

namespace Engine {

void RunFixedSteps(Session& session, double step) {
    while (session.RunFrame(step)) {
    }
}

}  // namespace Engine
