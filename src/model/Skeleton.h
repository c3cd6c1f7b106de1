#pragma once
// The skeleton file of versions 25 and 14 (folder xmodelparts), and the bone maths shared by
// every generation.

#include "Xmodel.h"

#include <cstdint>
#include <span>
#include <string>

namespace corvane {

// One bone named "tag_origin", every other field zero: the skeleton of a model whose
// skeleton file is missing or unreadable.
XmodelSkeleton OneBoneSkeleton();

// Decodes a skeleton file; version 14 files carry a hit box after every non-empty bone name.
// Fails when the file is shorter than its header or its bone counts cannot fit in it.
Result<XmodelSkeleton> DecodeSkeleton(std::span<const uint8_t> file, bool hitBoxAfterName);

// Angles in degrees of the quaternion (x, y, z) whose w is not stored.
void QuaternionToAngles(double x, double y, double z, double angles[3]);

// Sums the offsets up the chain into position and turns each offset by its parent's angles.
void PlaceBones(XmodelSkeleton& skeleton);
// PlaceBones' work on bone i alone, its parent placed (its position still the local offset).
void PlaceBone(XmodelSkeleton& skeleton, size_t i);

// The true bind pose: each bone's rotation is its parent's times its own (w recovered as for
// the angles), its position its parent's plus its offset turned by the parent's rotation;
// roots sit at the origin unturned.
void PlaceBonesTruePose(XmodelSkeleton& skeleton);
// PlaceBonesTruePose's work on bone i alone, its parent placed.
void PlaceBoneTruePose(XmodelSkeleton& skeleton, size_t i);

// The skeleton as the writers show it in the true bind pose: each bone's position is its true
// position and its angles those of its own rotation (turned about x, then y, then z).
XmodelSkeleton InTruePose(const XmodelSkeleton& skeleton);

// The quaternion product a * b (x, y, z, w each): b turned by a; out may be a or b.
void MultiplyQuaternions(const double a[4], const double b[4], double out[4]);

// The rotation q (x, y, z, w) applied to v.
void RotateByQuaternion(const double q[4], const double v[3], double out[3]);

} // namespace corvane
