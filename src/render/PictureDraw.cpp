// Drawing a picture in the offscreen context: the preview's drawing (GlDraw) of the picture's
// frame, the colour maps uploaded, the name written under it.

#include "NameText.h"
#include "Picture.h"

#include "model/FileIo.h"
#include "model/Generation.h"
#include "model/Xmodel.h"
#include "preview/GlDraw.h"

#include <utility>

namespace corvane {

namespace {

// The colour map of each mesh's material as pixels ready for upload: BGRA, one level.
std::optional<TextureImage> ColourMapOf(const CXmodel& model, size_t mesh) {
    if (model.lods.empty() || model.loadedMeshes.empty()) return std::nullopt;
    const int lod = model.loadedMeshes[0].lod;
    if (lod < 0 || lod >= static_cast<int>(model.lods.size())) return std::nullopt;
    const std::vector<CMaterial>& materials = model.lods[lod].materials;
    if (mesh >= materials.size()) return std::nullopt;
    const Generation& generation = GenerationOrNone(model.version);
    const std::string image =
        generation.materialsAreSkins ? materials[mesh].name : materials[mesh].GetColorMap();
    if (image.empty() || !IsPlainFileName(image)) return std::nullopt;
    const std::string path =
        ResolveAssetPath(model.folder + "/../" + generation.TextureFolder() + "/" + image);
    RgbaImage rgba;
    std::string problem;
    if (!FileExists(path) || !DecodeTextureFile(path, rgba, problem)) return std::nullopt;
    TextureImage texture;
    texture.format = TextureFormat::Bgra32;
    texture.data = std::move(rgba.pixels);
    for (size_t i = 0; i + 3 < texture.data.size(); i += 4)
        std::swap(texture.data[i], texture.data[i + 2]);
    // The decoded rows run top first, as the games' UVs expect them uploaded.
    texture.levels.push_back({rgba.width, rgba.height, 0, texture.data.size()});
    return texture;
}

} // namespace

Result<RgbaImage> DrawPicture(OffscreenSession& session, const std::string& xmodelFolder,
                              const std::string& fileName, const PictureOptions& options,
                              const ExportOptions& modelOptions) {
    auto loaded = LoadJoinedSkeleton(xmodelFolder, fileName, modelOptions);
    if (!loaded) return Fail(loaded.error());
    CXmodel& model = **loaded;
    if (Status lod = model.LoadSurfaces(options.lod, false); !lod) return Fail(lod.error());
    if (Status current = session.MakeCurrent(options.width, options.height); !current)
        return Fail(current.error());

    GlDraw draw(OffscreenSession::ProcAddress);
    std::vector<uint32_t> textures(model.loadedMeshes.size(), 0);
    for (size_t m = 0; m < textures.size(); ++m)
        if (std::optional<TextureImage> image = ColourMapOf(model, m))
            textures[m] = draw.UploadTexture(*image);
    const bool strips = GenerationOrNone(model.version).triangleStrips;
    if (!draw.Draw(PictureFrame(model.loadedMeshes, textures, strips, options), model.loadedMeshes))
        return Fail("The picture of " + fileName + " could not be drawn.");

    RgbaImage picture;
    picture.width = options.width;
    picture.height = options.height;
    picture.pixels = session.ReadPixels(options.width, options.height);
    for (size_t i = 3; i < picture.pixels.size(); i += 4)
        picture.pixels[i] = 255;
    static thread_local NameText text;
    const int rows = NameRows(options.height);
    const uint8_t ink[3] = {24, 24, 24};
    text.Draw(picture.pixels, picture.width, picture.height, fileName, rows * 3 / 5, picture.width / 2,
              picture.height - rows / 3, picture.width - 8, ink);
    return picture;
}

} // namespace corvane
