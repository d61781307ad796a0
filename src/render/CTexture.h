#pragma once
// One GL 2D texture made from an image file or from a texture embedded in the
// level model. Paths ending in ".dds" (lower case) are block-compressed DDS
// files; anything else goes through the image decoder (PNG, JPEG, TGA, BMP, at
// most TEXTURE_MAX_DIMENSION pixels a side). A file that cannot be read ends
// the program (console-fatal); a grey image loads as a red texture with a
// warning. Every texture repeats and has a full mip chain (a DDS file's own
// levels where it holds them), sampled trilinearly and, where the driver
// offers it in hardware, anisotropically. The GL texture goes with the object
// (the context it was made in must still be current).
#include "framework/Dds.h"
#include "framework/ImageDecode.h"

#include <GL/glew.h>

#include <span>
#include <string>

struct aiTexture;

namespace velorun {

class CTexture {
public:
    // From a resolved file path.
    explicit CTexture(const std::string& path);
    // From the bytes of a file already read (DDS when path has the suffix);
    // path names the file in messages.
    CTexture(const std::string& path, std::span<const unsigned char> fileBytes);
    // From an image decoded from a file (decodeImage) with the file's own
    // component count, which channelsProblem has passed; path names the
    // file in messages.
    CTexture(const std::string& path, const DecodedImage& image, int channels);
    // From a model's embedded texture: width x height texels of four bytes.
    explicit CTexture(const aiTexture& embedded);
    ~CTexture();
    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;

    GLuint id = 0;

    // Makes GL_TEXTURE0 + unit active and binds the texture there.
    void bind(GLuint unit) const;

private:
    void loadDds(const DdsImage& image);
    void loadDecoded(const std::string& path, std::span<const unsigned char> fileBytes);
    void upload(const std::string& path, const DecodedImage& image, int channels);
};

} // namespace velorun
