#include "app/RunSounds.h"

#include "audio/Audio.h"
#include "audio/Sounds.h"
#include "physics/FilterData.h"
#include "physics/PhysicsEngine.h"
#include "physics/PhysicsScene.h"
#include "physics/PhysicsShape.h"
#include "physics/RigidActor.h"
#include "run/PlaySession.h"
#include "scene/FPCamera.h"

#include <algorithm>
#include <vector>

namespace velorun {

namespace {

bool deadly(const RigidActor& actor)
{
    const auto shapes = actor.getShapes();
    return std::any_of(shapes.begin(), shapes.end(), [](const PhysicsShape* shape) {
        return (shape->getSimulationFilterData().word0 & CAT_DEATH) != 0;
    });
}

// Where the moving deadly bodies are, nearest the listener first.
std::vector<glm::vec3> hazardsNear(const World& world, const glm::vec3& listener)
{
    std::vector<glm::vec3> positions;
    for (const RigidActor* actor : world.engine->scene->getDynamicActors())
        if (deadly(*actor))
            positions.push_back(actor->getGlobalPose().p);
    std::sort(positions.begin(), positions.end(), [&listener](const glm::vec3& a, const glm::vec3& b) {
        return glm::distance(a, listener) < glm::distance(b, listener);
    });
    return positions;
}

} // namespace

void playRunSounds(Audio& audio, const TickEvents& events, const PlaySession& session, const FPCamera& camera,
                   bool standingStill)
{
    if (!audio.started())
        return;
    const glm::mat4 eye = camera.getWorldMatrix();
    const glm::vec3 listener(eye[3]);
    // The camera looks along its own -z, with its own +y up.
    audio.setListener(listener, -glm::normalize(glm::vec3(eye[2])), glm::normalize(glm::vec3(eye[1])));

    // A landing first: a jump off it follows it in the same frame.
    if (events.landed)
        audio.play(Effect::landing, landingGain(events.landingSpeed));
    if (events.jumped)
        audio.play(Effect::jump);
    if (events.died)
        audio.play(Effect::death);
    if (events.finished)
        audio.play(Effect::goal);

    // A frozen world would otherwise blow and hum on, at its last speed,
    // until the game ends.
    if (standingStill || session.run().finished()) {
        audio.setWind(0.0f, 1.0f);
        audio.setHums({});
        return;
    }
    const WindLevel wind = windLevel(horizontalSpeed(session.run().velocity()));
    audio.setWind(wind.gain, wind.pitch);
    audio.setHums(hazardsNear(session.world(), listener));
}

} // namespace velorun
