// Drawing a picture in the offscreen context: the preview's drawing (GlDraw) of the picture's
// frame, the colour maps uploaded, the name written under it.

#include "NameText.h"
#include "Picture.h"

#include "model/FileIo.h"
#include "model/Generation.h"
#include "model/Xmodel.h"
#include "preview/GlDraw.h"

#include <map>
#include <utility>

namespace corvane {

namespace {

// The material of a mesh of the loaded LOD; null when the LOD lists none for it.
const CMaterial* MaterialOf(const CXmodel& model, size_t mesh) {
    if (model.loadedMeshes.empty()) return nullptr;
    const int lod = model.loadedMeshes[0].lod;
    if (lod < 0 || lod >= static_cast<int>(model.lods.size())) return nullptr;
    const std::vector<CMaterial>& materials = model.lods[lod].materials;
    return mesh < materials.size() ? &materials[mesh] : nullptr;
}

// The file of a material's colour map; empty when it names none there is.
std::string ColourMapOf(const CXmodel& model, const CMaterial& material) {
    const Generation& generation = GenerationOrNone(model.version);
    const std::string image = generation.materialsAreSkins ? material.name : material.GetColorMap();
    if (image.empty() || !IsPlainFileName(image)) return {};
    const std::string path =
        ResolveAssetPath(model.folder + "/../" + generation.TextureFolder() + "/" + image);
    return FileExists(path) ? path : std::string();
}

// An image file as pixels ready for upload: BGRA, one level.
std::optional<TextureImage> ReadColourMap(const std::string& path) {
    RgbaImage rgba;
    std::string problem;
    if (!DecodeTextureFile(path, rgba, problem)) return std::nullopt;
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

Result<RgbaImage> DrawPicture(OffscreenSession& session, const CXmodel& model, const std::string& name,
                              const PictureOptions& options) {
    if (Status current = session.MakeCurrent(options.width, options.height); !current)
        return Fail(current.error());

    GlDraw draw(OffscreenSession::ProcAddress);
    std::vector<PictureMesh> looks(model.loadedMeshes.size());
    std::map<std::string, uint32_t> uploaded; // meshes of one colour map share its texture
    for (size_t m = 0; m < looks.size(); ++m) {
        const CMaterial* material = MaterialOf(model, m);
        if (!material) continue;
        looks[m].cullsBackFaces = material->cullsBackFaces;
        const std::string path = ColourMapOf(model, *material);
        if (path.empty()) continue;
        auto [at, isNew] = uploaded.emplace(path, 0);
        if (isNew)
            if (std::optional<TextureImage> image = ReadColourMap(path))
                at->second = draw.UploadTexture(*image);
        looks[m].texture = at->second;
    }
    const bool strips = GenerationOrNone(model.version).triangleStrips;
    if (!draw.Draw(PictureFrame(model.loadedMeshes, looks, strips, options), model.loadedMeshes))
        return Fail("The picture of " + name + " could not be drawn.");

    RgbaImage picture;
    picture.width = options.width;
    picture.height = options.height;
    picture.pixels = session.ReadPixels(options.width, options.height);
    for (size_t i = 3; i < picture.pixels.size(); i += 4)
        picture.pixels[i] = 255;
    static thread_local NameText text;
    const int rows = NameRows(options.height);
    const uint8_t ink[3] = {24, 24, 24};
    text.Draw(picture.pixels, picture.width, picture.height, name, rows * 3 / 5, picture.width / 2,
              picture.height - rows / 3, picture.width - 8, ink);
    return picture;
}

} // namespace corvane
