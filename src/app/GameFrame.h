#pragma once
// One frame's picture as the game draws it, after the frame's update: the
// frame uniforms of every shader variant, the scene drawn off screen, the
// post pass into the window (blur, edge smoothing), and the HUD text over the
// finished picture, so that it stays sharp. It is the shell's: the one place
// where the scene and the HUD meet (the game's frame and the frame benchmark).
namespace velorun {

// The sky, the clear colour behind everything: a blue deep enough that the
// HUD's white title reads against it (contrast about 4.7 : 1).
constexpr float CLEAR_RED = 0.25f;
constexpr float CLEAR_GREEN = 0.45f;
constexpr float CLEAR_BLUE = 0.75f;

class FPCamera;
class GameNode;
class PostProcessingShaderPipeline;
struct DirectionalLight;
struct PointLight;

// root is the scene's root (the Game); its draw traversal draws the level,
// then hud's (when given) the HUD nodes; their text is held back until the
// post pass is done.
void drawGameFrame(GameNode& root, FPCamera& camera, const DirectionalLight& dirL, const PointLight& pointL,
                   PostProcessingShaderPipeline& postProcessing, GameNode* hud = nullptr);

} // namespace velorun
