// glTF 2.0 of one LOD as one self-contained binary file (.glb): the document (GltfDocument)
// in its container (GlbContainer), the textures from the command's cache (GltfTextures).

#include "ExportOutput.h"
#include "FormatWriters.h"
#include "GlbContainer.h"
#include "GltfDocument.h"
#include "GltfTextures.h"
#include "TextFile.h"

#include "model/Text.h"
#include "model/Xmodel.h"
#include "xanim/XAnim.h"

namespace corvane {

// An animation that cannot be written is reported and dropped on its own, and a missing texture is
// only reported; neither makes the export fail.
Status WriteGltf(const ExportSettings& settings, const CXmodel& model, int lod) {
    TextFile out;
    if (Status opened = OpenModelLodOutput(out, settings, model, lod, ".glb"); !opened) return opened;
    // A superseded output is finished at once, before any texture is decoded or message given.
    if (out.superseded()) return FinishOutput(out, settings);

    TextureCache localCache;
    // The caller's cache carries decoded images over to other exports; the local one lasts for
    // this call.
    TextureCache& cache = settings.textures ? *settings.textures : localCache;
    if (!settings.animations.empty() && model.skeleton.bones.size() < 2)
        settings.report().Message("The glTF file " + out.path() + " holds no animation: " + model.fileName +
                                  " has no skeleton for one to move.");
    std::vector<NamedAnimation> animations;
    for (const NamedAnimation& animation : settings.animations) {
        if (animation.anim->keyCount() == 0) {
            // Nothing to key: a glTF animation needs at least one time.
            settings.report().Message("The glTF file " + out.path() + " leaves out the animation " +
                                      OneLine(animation.name) + ": it has no frames.");
        } else if (uint64_t(animation.anim->keyCount()) * model.skeleton.bones.size() <= kMaxPartFrames) {
            // Kept while frames times bones stays within kMaxPartFrames: 100 frames of 50 bones
            // count as 5000. The product is formed in 64 bits so that a large one cannot wrap
            // round and pass.
            animations.push_back(animation);
            if (std::string moved = NotesMovedToLastFrame(*animation.anim, animation.name); !moved.empty())
                settings.report().Message(moved);
        } else {
            settings.report().Message("The glTF file " + out.path() + " leaves out the animation " +
                                      OneLine(animation.name) + ": its " +
                                      std::to_string(animation.anim->keyCount()) + " frames of " +
                                      std::to_string(model.skeleton.bones.size()) + " bones are more than " +
                                      std::to_string(kMaxPartFrames) + " bone frames.");
        }
    }
    const GltfDocument document =
        BuildGltfDocument(model, lod, cache, settings.threads, animations, &settings.skeletonSources);
    // The head comes first in the file and needs the buffer's size, so the whole document is built
    // before its first byte is written.
    out.WriteRaw(GlbHead(document.json, document.bin.size()));
    if (!document.bin.empty())
        out.WriteRaw({reinterpret_cast<const char*>(document.bin.data()), document.bin.size()});

    // Gathered into one message with a line per texture, rather than a message for each.
    if (!document.untextured.empty()) {
        std::string text = "The glTF file " + out.path() + " leaves materials untextured:";
        for (const std::string& line : document.untextured)
            text += "\n  " + line;
        settings.report().Message(text);
    }
    return FinishOutput(out, settings);
}

} // namespace corvane
