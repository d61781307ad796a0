/*
 * Asks TextManager for the rectangle at each draw while the watched flag is true.
 */
#include "TextPanel.h"

#include "TextManager.h"

namespace velorun {

void TextPanel::onDraw()
{
    if (*watched)
        TextManager::instance().renderPanel(lowCorner, highCorner, color);
}

} // namespace velorun
