/*
 * Poses a skeleton's bones from an animation's keys. The constructor matches parts to bones by
 * name, finds each bone's parent in the skeleton and in the animation, and stores its rest pose
 * relative to both. Pose then walks the bones in index order and builds each on an ancestor
 * already posed, while Local turns model-space poses back into parent-relative ones. The animation
 * and skeleton are held by reference, so they must outlive the object and keep their parts and
 * bones as they were at construction.
 */
#include "AnimPose.h"

#include "model/Skeleton.h"
#include "model/Text.h"

#include <unordered_map>

namespace corvane {

std::array<double, 4> Multiply(const std::array<double, 4>& a, const std::array<double, 4>& b) {
    std::array<double, 4> out;
    MultiplyQuaternions(a.data(), b.data(), out.data());
    return out;
}

// This equals the inverse only for a unit quaternion, which Relative relies on.
std::array<double, 4> Conjugate(const std::array<double, 4>& q) {
    return {-q[0], -q[1], -q[2], q[3]};
}

std::array<double, 3> Rotate(const std::array<double, 4>& q, const std::array<double, 3>& v) {
    std::array<double, 3> out;
    RotateByQuaternion(q.data(), v.data(), out.data());
    return out;
}

namespace {

BonePose RestOf(const XmodelBone& bone) {
    BonePose pose;
    for (int i = 0; i < 4; ++i)
        pose.rotation[i] = bone.trueRotation[i];
    for (int i = 0; i < 3; ++i)
        pose.position[i] = bone.truePosition[i];
    return pose;
}

// child's pose in the frame of parent.
BonePose Relative(const BonePose& parent, const BonePose& child) {
    // Undoes Placed. With the parent turned 90 degrees about z and the child 2 along y from it,
    // the local position is (2, 0, 0).
    const auto inverse = Conjugate(parent.rotation);
    BonePose local;
    local.rotation = Multiply(inverse, child.rotation);
    local.position =
        Rotate(inverse, {child.position[0] - parent.position[0], child.position[1] - parent.position[1],
                         child.position[2] - parent.position[2]});
    return local;
}

// local placed in the frame of parent.
BonePose Placed(const BonePose& parent, const BonePose& local) {
    BonePose world;
    world.rotation = Multiply(parent.rotation, local.rotation);
    const auto turned = Rotate(parent.rotation, local.position);
    for (int i = 0; i < 3; ++i)
        world.position[i] = parent.position[i] + turned[i];
    return world;
}

} // namespace

AnimOnSkeleton::AnimOnSkeleton(const XAnim& anim, const XmodelSkeleton& skeleton,
                               const SkeletonSources& sources)
    : anim_(anim), skeleton_(skeleton), hints_(2 + 2 * anim.parts.size(), 0) {
    const size_t count = skeleton.bones.size();
    std::unordered_map<std::string, int> partByName;
    // emplace keeps the first of several parts whose names differ only in case; the later ones get
    // no bone and end up in missing_.
    for (size_t p = 0; p < anim.parts.size(); ++p)
        partByName.emplace(AsciiLowercase(anim.parts[p].name), static_cast<int>(p));
    partOf_.assign(count, -1);
    parent_.assign(count, -1);
    animParent_.assign(count, -1);
    std::vector<bool> named(anim.parts.size(), false);
    for (size_t i = 0; i < count; ++i) {
        const XmodelBone& bone = skeleton.bones[i];
        // A parent after its child (never in the games' files) is taken as none.
        if (i >= skeleton.rootCount && bone.parent < i) parent_[i] = bone.parent;
        // A part drives one bone, the first that bears its name. A later bone of the same name
        // keeps -1 and follows its skeleton parent at rest.
        if (auto it = partByName.find(AsciiLowercase(bone.name));
            it != partByName.end() && !named[it->second]) {
            partOf_[i] = it->second;
            named[it->second] = true;
        }
        // Parents have lower indices than their children, so the climb ends and reads partOf_
        // entries already settled. If bone 2 hangs on unnamed bone 1 and that on named bone 0,
        // animParent_[2] is 0.
        int up = parent_[i];
        while (up >= 0 && partOf_[up] < 0)
            up = parent_[up];
        animParent_[i] = up;
    }
    for (size_t p = 0; p < anim.parts.size(); ++p)
        if (!named[p]) missing_.push_back(anim.parts[p].name);
    wholeOffsets_.assign(count, false);
    if (anim.absoluteTranslations() && count > 0) {
        // Without sources the whole skeleton counts as one model, starting at bone 0 and rooted in
        // it.
        SkeletonSources one{{0}, {skeleton.bones[0].name}};
        const SkeletonSources& from = sources.first.empty() ? one : sources;
        for (size_t k = 0; k < from.first.size() && k < from.root.size(); ++k) {
            // A model ends where the next begins, the last at the bone count: first {0, 40} with
            // 60 bones gives 0 to 39 and 40 to 59.
            const size_t end = k + 1 < from.first.size() ? from.first[k + 1] : count;
            const bool moved = partByName.count(AsciiLowercase(from.root[k])) != 0;
            for (size_t i = from.first[k]; i < end && i < count; ++i)
                wholeOffsets_[i] = !moved;
        }
    }
    restInAnimParent_.resize(count);
    restInParent_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const BonePose rest = RestOf(skeleton.bones[i]);
        restInAnimParent_[i] =
            animParent_[i] < 0 ? rest : Relative(RestOf(skeleton.bones[animParent_[i]]), rest);
        restInParent_[i] = parent_[i] < 0 ? rest : Relative(RestOf(skeleton.bones[parent_[i]]), rest);
    }
}

void AnimOnSkeleton::Pose(double frame, std::vector<BonePose>& bones, BonePose* origin) const {
    BonePose root;
    if (anim_.delta()) {
        // hints_ is mutable, so this const method writes to it: slots 0 and 1 serve the root, 2 +
        // 2p and 3 + 2p part p.
        root.rotation = RotationAt(anim_.root.rotations, frame, &hints_[0]);
        root.position = TranslationAt(anim_.root.translations, frame, &hints_[1]);
    }
    if (origin) *origin = root;
    const size_t count = skeleton_.bones.size();
    bones.resize(count);
    for (size_t i = 0; i < count; ++i) {
        if (partOf_[i] < 0) {
            // The parent's lower index means its pose for this frame is already in bones.
            bones[i] = Placed(parent_[i] < 0 ? root : bones[parent_[i]], restInParent_[i]);
            continue;
        }
        const XAnimPart& part = anim_.parts[partOf_[i]];
        BonePose local = restInAnimParent_[i];
        if (!part.rotations.keys.empty()) {
            const auto turn = RotationAt(part.rotations, frame, &hints_[2 + 2 * partOf_[i]]);
            // An additive key turns the bone on top of its rest rotation; otherwise the key
            // replaces that rotation.
            local.rotation = anim_.additive() ? Multiply(local.rotation, turn) : turn;
        }
        if (!part.translations.keys.empty()) {
            const auto offset = TranslationAt(part.translations, frame, &hints_[3 + 2 * partOf_[i]]);
            const bool whole = wholeOffsets_[i];
            // With a rest offset of 5 and a key of 2 the result is 7, or 2 when the key is the
            // whole offset.
            for (int a = 0; a < 3; ++a)
                local.position[a] = offset[a] + (whole ? 0 : local.position[a]);
        }
        // Uses the animation's parent, matching restInAnimParent_; helper bones in between have no
        // effect on this bone.
        bones[i] = Placed(animParent_[i] < 0 ? root : bones[animParent_[i]], local);
    }
}

// bones must be in model space, in skeleton order and no longer than the skeleton, since parent_
// is indexed alongside it.
std::vector<BonePose> AnimOnSkeleton::Local(const std::vector<BonePose>& bones) const {
    std::vector<BonePose> locals(bones.size());
    for (size_t i = 0; i < bones.size(); ++i)
        locals[i] = parent_[i] < 0 ? bones[i] : Relative(bones[parent_[i]], bones[i]);
    return locals;
}

} // namespace corvane
