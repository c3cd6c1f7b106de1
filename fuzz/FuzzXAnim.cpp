// Compiled animations of any content, of every version read (14: no kind byte, whole
// translations; 17 and 19): decoded, and what decodes played on a small skeleton that has its
// first part, at every frame and between frames. The seeds should hold real files of each
// version: a mutation seldom turns one version's layout into another's.
#include "xanim/AnimPose.h"
#include "xanim/XAnim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto anim = corvane::DecodeXAnim({data, size});
    if (!anim) return 0;
    corvane::XmodelSkeleton skeleton;
    skeleton.rootCount = 1;
    skeleton.bones.resize(2);
    skeleton.bones[0].name = "tag_origin";
    skeleton.bones[1].name = anim->parts.empty() ? "j_none" : anim->parts[0].name;
    skeleton.bones[1].truePosition[0] = 1;
    skeleton.boneCount = 2;
    corvane::AnimOnSkeleton played(*anim, skeleton);
    std::vector<corvane::BonePose> bones;
    for (int frame = 0; frame < anim->keyCount() && frame < 4096; ++frame) {
        played.Pose(frame, bones);
        played.Pose(frame + 0.5, bones);
    }
    (void)played.Local(bones);
    return 0;
}
