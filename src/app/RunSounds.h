#pragma once
// What a run sounds like, a frame at a time: the events of the frame's ticks
// as effects (a landing as loud as it was hard), the body's speed across the
// ground as wind, the moving deadly bodies as hums where they are, all heard
// from the camera. Read from the session only, so a watched run sounds as it
// was played. The loops (wind, hums) fall silent once the run has ended,
// and while it stands still: a watched run paused or played to its end, the
// course list open.
namespace velorun {

class Audio;
class FPCamera;
class PlaySession;
struct TickEvents;

void playRunSounds(Audio& audio, const TickEvents& events, const PlaySession& session, const FPCamera& camera,
                   bool standingStill);

} // namespace velorun
