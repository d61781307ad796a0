/*
 * Draws one frame in a fixed order: uniforms first, then scene and HUD between the post pass's
 * begin and end, with text held meanwhile and drawn last.
 */
#include "app/GameFrame.h"

#include "render/MonoShader.h"
#include "render/PostProcessingShaderPipeline.h"
#include "scene/GameNode.h"
#include "text/TextManager.h"

namespace velorun {

void drawGameFrame(GameNode& root, FPCamera& camera, const DirectionalLight& dirL, const PointLight& pointL,
                   PostProcessingShaderPipeline& postProcessing, GameNode* hud)
{
    const FrameView view = setAllFrameUniforms(camera, dirL, pointL);
    // Only the camera matrices are compared; moving bodies do not set this.
    postProcessing.sceneMoves = view.previousViewProjection != view.viewProjection;
    TextManager& text = TextManager::instance();
    postProcessing.begin();
    text.holdText();
    root.draw();
    if (hud)
        hud->draw();
    postProcessing.end();
    text.drawHeldText();
}

} // namespace velorun
