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

#include <cstring>
#include <string_view>

namespace corvane {

namespace {

char* Put(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// The three numbers of a line, "%.4f %.4f %.4f" then CR LF.
char* PutTriple(char* at, double a, double b, double c) {
    at = FormatFixedTo<4>(at, a);
    *at++ = ' ';
    at = FormatFixedTo<4>(at, b);
    *at++ = ' ';
    at = FormatFixedTo<4>(at, c);
    return Put(at, "\r\n");
}

// A part's block of a frame, written straight into the file's buffer: the bulk of the file.
void WritePartFrame(TextFile& out, long long part, const BonePose& pose) {
    char* const start = out.Reserve(6 * kMaxFixedLength + 128);
    char* at = Put(start, "PART ");
    at = FormatInteger(at, part);
    at = Put(at, "\r\nOFFSET ");
    at = PutTriple(at, pose.position[0], pose.position[1], pose.position[2]);
    at = Put(at, "SCALE 1 1 1\r\n");
    // The axes, the rows of the rotation.
    const double x = pose.rotation[0], y = pose.rotation[1], z = pose.rotation[2], w = pose.rotation[3];
    at = Put(at, "X ");
    at = PutTriple(at, 1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w));
    at = Put(at, "Y ");
    at = PutTriple(at, 2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w));
    at = Put(at, "Z ");
    at = PutTriple(at, 2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y));
    out.Advance(Put(at, "\r\n"));
}

} // namespace

Status WriteXanimExport(const ExportSettings& settings, const CXmodel& model, const SkeletonSources& sources,
                        const XAnim& anim, const std::string& animName) {
    AnimOnSkeleton played(anim, model.skeleton, sources);
    if (!played.missingParts().empty()) {
        std::vector<std::string> names;
        for (const std::string& part : played.missingParts())
            names.push_back(OneLine(part));
        std::string text = "The animation " + OneLine(animName) + " moves ";
        text += CountText(played.missingParts().size());
        text += " parts that " + OneLine(model.fileName) + " lacks; they are left out: ";
        text += NamesAtMost(names);
        settings.report().Message(text + ".");
    }
    if (std::string moved = NotesMovedToLastFrame(anim, animName); !moved.empty())
        settings.report().Message(moved);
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
        for (size_t p = 0; p < parts.size(); ++p)
            WritePartFrame(out, static_cast<long long>(p),
                           parts[p].second < 0 ? origin : bones[parts[p].second]);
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
