// The mod tools' XANIM_EXPORT text (version 3) of a compiled animation played on a model's
// skeleton: per frame and part the world position and axes in the skeleton's model space, the
// form the animators' sources have, so that a recovered animation can be edited and compiled
// again.

#include "ExportOutput.h"
#include "FormatWriters.h"
#include "TextFile.h"

#include "model/Text.h"
#include "model/Xmodel.h"
#include "xanim/AnimPose.h"

namespace corvane {

Status WriteXanimExport(const ExportSettings& settings, const CXmodel& model, size_t ownBones,
                        const XAnim& anim, const std::string& animName) {
    AnimOnSkeleton played(anim, model.skeleton, ownBones);
    if (!played.missingParts().empty()) {
        std::string names;
        for (const std::string& part : played.missingParts())
            names += (names.empty() ? "" : ", ") + OneLine(part);
        settings.report().Message("The animation " + OneLine(animName) + " moves " +
                                  std::to_string(played.missingParts().size()) + " parts that " +
                                  model.fileName + " lacks; they are left out: " + names + ".");
    }
    // The parts in the animation's order, the moving origin first for a delta animation.
    std::vector<int> boneOfPart(anim.parts.size(), -1);
    for (size_t i = 0; i < played.partOfBone().size(); ++i)
        if (played.partOfBone()[i] >= 0) boneOfPart[played.partOfBone()[i]] = static_cast<int>(i);
    std::vector<std::pair<std::string, int>> parts; // name, bone (-1: the origin)
    if (anim.delta()) parts.emplace_back("tag_origin", -1);
    for (size_t p = 0; p < anim.parts.size(); ++p)
        if (boneOfPart[p] >= 0) parts.emplace_back(anim.parts[p].name, boneOfPart[p]);

    if (uint64_t(anim.keyCount()) * parts.size() > kMaxPartFrames)
        return Fail("Not written: the animation " + OneLine(animName) + " declares " +
                    std::to_string(anim.keyCount()) + " frames of " + std::to_string(parts.size()) +
                    " parts, more than " + std::to_string(kMaxPartFrames) + " part frames.");
    TextFile out;
    if (Status opened = OpenOutput(out, settings, model, animName, ".XANIM_EXPORT"); !opened) return opened;
    if (out.superseded()) return FinishOutput(out, settings);
    out.Print("// Export filename: '%s'\n", OneLine(out.path()));
    out.Print("// Animation: '%s', played on '%s'\n", OneLine(animName), OneLine(model.path));
    out.Write("\nANIMATION\nVERSION 3\n\n");
    out.Print("NUMPARTS %d\n", static_cast<long long>(parts.size()));
    for (size_t p = 0; p < parts.size(); ++p)
        out.Print("PART %d \"%s\"\n", static_cast<long long>(p), InQuotes(parts[p].first));
    out.Print("\nFRAMERATE %d\nNUMFRAMES %d\n\n", static_cast<long long>(anim.frameRate),
              static_cast<long long>(anim.keyCount()));

    std::vector<BonePose> bones;
    BonePose origin;
    for (int frame = 0; frame < anim.keyCount(); ++frame) {
        played.Pose(frame, bones, &origin);
        out.Print("FRAME %d\n", static_cast<long long>(frame));
        for (size_t p = 0; p < parts.size(); ++p) {
            const BonePose& pose = parts[p].second < 0 ? origin : bones[parts[p].second];
            out.Print("PART %d\nOFFSET %.4f %.4f %.4f\nSCALE 1 1 1\n", static_cast<long long>(p),
                      pose.position[0], pose.position[1], pose.position[2]);
            const char* const axisNames[3] = {"X", "Y", "Z"};
            for (int a = 0; a < 3; ++a) {
                std::array<double, 3> unit{};
                unit[a] = 1;
                const auto axis = Rotate(pose.rotation, unit);
                out.Print("%s %.4f %.4f %.4f\n", axisNames[a], axis[0], axis[1], axis[2]);
            }
            out.Write("\n");
        }
        out.Write("\n");
    }

    // The notes, as one track of the first part.
    out.Write("NOTETRACKS\n\n");
    for (size_t p = 0; p < parts.size(); ++p) {
        const bool notes = p == 0 && !anim.notes.empty();
        out.Print("PART %d\nNUMTRACKS %d\n\n", static_cast<long long>(p), notes ? 1 : 0);
        if (!notes) continue;
        out.Print("NOTETRACK 0\nNUMKEYS %d\n", static_cast<long long>(anim.notes.size()));
        for (const XAnimNote& note : anim.notes)
            out.Print("FRAME %d \"%s\"\n", static_cast<long long>(note.frame), InQuotes(note.name));
        out.Write("\n");
    }
    return FinishOutput(out, settings);
}

} // namespace corvane
