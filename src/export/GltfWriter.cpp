// glTF 2.0 of one LOD as one self-contained binary file (.glb): the document (GltfDocument)
// in its container (GlbContainer), the textures from the command's cache (GltfTextures).

#include "ExportOutput.h"
#include "FormatWriters.h"
#include "GlbContainer.h"
#include "GltfDocument.h"
#include "GltfTextures.h"
#include "TextFile.h"

namespace corvane {

Status WriteGltf(const ExportSettings& settings, const CXmodel& model, int lod) {
    TextFile out;
    if (Status opened = OpenModelLodOutput(out, settings, model, lod, ".glb"); !opened) return opened;
    if (out.superseded()) return FinishOutput(out, settings);

    TextureCache localCache;
    TextureCache& cache = settings.textures ? *settings.textures : localCache;
    const GltfDocument document = BuildGltfDocument(model, lod, cache, settings.threads);
    out.WriteRaw(GlbHead(document.json, document.bin.size()));
    if (!document.bin.empty())
        out.WriteRaw({reinterpret_cast<const char*>(document.bin.data()), document.bin.size()});

    if (!document.untextured.empty()) {
        std::string text = "The glTF file " + out.path() + " leaves materials untextured:";
        for (const std::string& line : document.untextured)
            text += "\n  " + line;
        settings.report().Message(text);
    }
    return FinishOutput(out, settings);
}

} // namespace corvane
