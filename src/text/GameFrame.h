#pragma once
// One frame's picture as the game draws it, after the frame's update: the
// frame uniforms of every shader variant, the scene drawn off screen, the
// post pass into the window (blur, edge smoothing), and the HUD text over the
// finished picture, so that it stays sharp. It lives beside the text because
// it is the one place where the scene and the HUD meet.
namespace velorun {

class FPCamera;
class GameNode;
class PostProcessingShaderPipeline;
struct DirectionalLight;
struct PointLight;

// root is the scene's root (the Game); its draw traversal draws the level and
// the HUD nodes, whose text is held back until the post pass is done.
void drawGameFrame(GameNode& root, FPCamera& camera, const DirectionalLight& dirL, const PointLight& pointL,
                   PostProcessingShaderPipeline& postProcessing);

} // namespace velorun
