#pragma once
// An animation played on a loaded LOD, for the preview: the LOD's meshes skinned to the
// skeleton's pose at a frame (each vertex moved by its bones' turns and shifts from the true
// bind pose, weighted), and the skeleton itself in that pose, as the preview draws it.
//
// The meshes keep everything but their vertices' positions and normals, so a renderer that
// took the rest meshes draws these in their place.

#include "AnimPose.h"
#include "XAnim.h"

#include "model/Xmodel.h"

#include <span>
#include <string>
#include <vector>

namespace corvane {

class AnimatedLod {
  public:
    // meshes: the LOD as loaded, in the skeleton's bind pose as the skin export takes them;
    // the skeleton must stand in its true bind pose.
    AnimatedLod(XAnim anim, std::span<const XmodelMesh> meshes, const XmodelSkeleton& skeleton);

    const XAnim& anim() const { return anim_; }
    // Parts of the animation that the skeleton lacks, by name.
    const std::vector<std::string>& missingParts() const { return pose_.missingParts(); }

    // The frame shown after seconds of playing, from the start again after the last (a looping
    // animation runs on to its end key, which is its first again).
    double FrameAt(double seconds) const;
    // Poses meshes and skeleton at the frame (fractions blend the keys on either side).
    void PoseAt(double frame);

    std::span<const XmodelMesh> meshes() const { return meshes_; }
    const XmodelSkeleton& skeleton() const { return skeleton_; }

  private:
    // A bone's move from the bind pose to the pose: rows of a 3 x 3 turn and a shift.
    struct Move {
        double turn[3][3];
        double shift[3];
    };

    XAnim anim_;
    const XmodelSkeleton& bind_;
    AnimOnSkeleton pose_;
    std::span<const XmodelMesh> rest_;
    std::vector<XmodelMesh> meshes_;
    XmodelSkeleton skeleton_;
    std::vector<BonePose> bones_;
    std::vector<Move> moves_;
};

} // namespace corvane
