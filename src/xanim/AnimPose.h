#pragma once
// An animation played on a skeleton: the skeleton's bones posed frame by frame, in model space.
//
// A part's keys are its pose in the frame of its nearest ancestor that the animation also
// moves (the animation's own hierarchy skips the helper bones it leaves alone); parts with no
// rotation or translation track, and bones the animation does not name, keep the skeleton's
// rest pose (the true bind pose) in their parent's frame. A delta animation moves the model's
// origin by its root track, from where it stood at frame 0.
//
// Translation keys are offsets from the part's rest position, but in an absolute animation the
// bones of a model whose root the animation does not move carry their whole offsets: the
// first-person arms (root tag_view) do, the gun the animation moves by its root j_gun does not.

#include "XAnim.h"

#include "model/Xmodel.h"

#include <array>
#include <string>
#include <vector>

namespace corvane {

// Where the bones of a joined skeleton come from: model k (0 the model itself, then each
// attached model in order) added the bones from first[k] to first[k + 1], and its root bone is
// named root[k]. Empty: one model, the skeleton's own.
struct SkeletonSources {
    std::vector<size_t> first;
    std::vector<std::string> root;
};

struct BonePose {
    std::array<double, 4> rotation{0, 0, 0, 1}; // x, y, z, w
    std::array<double, 3> position{};
};

class AnimOnSkeleton {
  public:
    // The skeleton's bones must stand in their true bind pose (trueRotation, truePosition).
    AnimOnSkeleton(const XAnim& anim, const XmodelSkeleton& skeleton, const SkeletonSources& sources = {});

    // Parts of the animation that the skeleton lacks, by name.
    const std::vector<std::string>& missingParts() const { return missing_; }
    // The animation's part of each bone; -1 for a bone the animation does not name.
    const std::vector<int>& partOfBone() const { return partOf_; }
    // The nearest ancestor of each bone that the animation names; -1: the origin.
    const std::vector<int>& animParent() const { return animParent_; }

    // Every bone of the skeleton at the frame (fractions blend the keys on either side), in
    // model space, and the origin's own pose (the delta animation's root). Frames asked in
    // rising order are found fastest; one object is not for two threads at once.
    void Pose(double frame, std::vector<BonePose>& bones, BonePose* origin = nullptr) const;

    // The pose of each bone in its skeleton parent's frame (a root's in model space).
    std::vector<BonePose> Local(const std::vector<BonePose>& bones) const;

  private:
    const XAnim& anim_;
    const XmodelSkeleton& skeleton_;
    std::vector<bool> wholeOffsets_; // translation keys that are the bone's whole offset
    std::vector<int> partOf_;
    std::vector<int> animParent_; // the nearest ancestor the animation names; -1: the origin
    std::vector<int> parent_;     // the skeleton's parent; -1 for a root
    std::vector<BonePose> restInAnimParent_;
    std::vector<BonePose> restInParent_;
    std::vector<std::string> missing_;
    // Where the last pose found each track's key: the root's two, then each part's two.
    mutable std::vector<size_t> hints_;
};

// Quaternion helpers, (x, y, z, w).
std::array<double, 4> Multiply(const std::array<double, 4>& a, const std::array<double, 4>& b);
std::array<double, 4> Conjugate(const std::array<double, 4>& q);
std::array<double, 3> Rotate(const std::array<double, 4>& q, const std::array<double, 3>& v);

} // namespace corvane
