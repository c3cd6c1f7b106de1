/*
 * Turns the bytes of a skeleton file into bones and places them in two ways. DecodeSkeleton reads
 * records, names and class bytes, mends parent indices, then runs PlaceBones, which sums the
 * offsets unturned, and PlaceBonesTruePose, which chains quaternions from parent to child. Both
 * passes walk the bones in index order and count on a parent being placed before its child.
 * InTruePose copies a skeleton with the second result put into the fields the first one filled.
 */
#include "Skeleton.h"

#include "ByteReader.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr size_t kHeaderSize = 6;
constexpr size_t kTransformRecordSize = 19; // parent byte, offset float32 x 3, quaternion int16 x 3
// Six float32 values, as many bytes as a named bone's box takes; skipping any other amount would
// misplace the names that follow.
constexpr size_t kHitBoxSize = 24;
constexpr size_t kMaxNameLength = 255;
constexpr double kRawRotationScale = 3.0518509475997192e-05; // 1 / 32767
constexpr double kDegreesToRadians = 0.0174532925;

float SinDegrees(double angle) {
    return static_cast<float>(std::sin(angle * kDegreesToRadians));
}
float CosDegrees(double angle) {
    return static_cast<float>(std::cos(angle * kDegreesToRadians));
}

} // namespace

XmodelSkeleton OneBoneSkeleton() {
    XmodelSkeleton skeleton;
    skeleton.boneCount = 1;
    skeleton.rootCount = 1;
    skeleton.bones.resize(1);
    skeleton.bones[0].name = "tag_origin";
    return skeleton;
}

void QuaternionToAngles(double x, double y, double z, double angles[3]) {
    constexpr double K = 3.141592654;
    constexpr double D = 180 / K;
    double d = x * x + y * y + z * z;
    // A sum d above 1 would ask for the root of a negative number, hence the absolute value.
    // Dividing by g then restores unit length: for d = 1.02, w * w is 0.02 and g is the root of
    // 1.04.
    double w = std::sqrt(std::fabs(1 - d));
    double g = std::sqrt(w * w + d);
    x /= g;
    y /= g;
    z /= g;
    w /= g;
    double a0 = std::atan2(2 * (x * w - y * z), 1 - 2 * x * x - 2 * z * z);
    // A turn within 0.001 radian of a half turn, either way, is reported as 0, so 179.95 degrees
    // becomes 0.
    if (K - std::fabs(a0) < 0.001) a0 = 0;
    double a1 = std::atan2(2 * (y * w - x * z), 1 - 2 * y * y - 2 * z * z);
    if (K - std::fabs(a1) < 0.001) a1 = 0;
    double a2 = std::asin(2 * (z * w + x * y));
    angles[0] = a0 * D;
    angles[1] = a1 * D;
    angles[2] = a2 * D;
}

// The file holds transform records for the bones after the roots, then a name and later a class
// byte for each bone, so the reading loops must keep this order. Roots have no record: 1 root and
// 2 transformed bones need at least 2 * 19 + 3 = 41 bytes after the header.
Result<XmodelSkeleton> DecodeSkeleton(std::span<const uint8_t> file, bool hitBoxAfterName) {
    ByteReader r(file);
    if (r.remaining() < kHeaderSize) return Fail("the skeleton file is shorter than its header");
    r.u16(); // version, not tested
    uint32_t transformed = r.u16();
    uint32_t roots = r.u16();
    uint32_t total = roots + transformed;
    // Every bone needs at least a name byte; a count the file cannot hold is damage, and so is
    // one the 16-bit bone count cannot hold.
    if (total > 0xffff || !r.fits(uint64_t(transformed) * kTransformRecordSize + total, 1))
        return Fail("the bone counts do not fit in the skeleton file");

    XmodelSkeleton skeleton;
    skeleton.boneCount = static_cast<uint16_t>(total);
    skeleton.rootCount = static_cast<uint16_t>(roots);
    skeleton.bones.resize(total);
    for (uint32_t i = roots; i < total; ++i) {
        XmodelBone& bone = skeleton.bones[i];
        bone.parent = r.u8();
        for (int c = 0; c < 3; ++c)
            bone.position[c] = bone.localOffset[c] = r.f32();
        for (int c = 0; c < 3; ++c)
            bone.rawRotation[c] = r.i16();
        QuaternionToAngles(bone.rawRotation[0] * kRawRotationScale, bone.rawRotation[1] * kRawRotationScale,
                           bone.rawRotation[2] * kRawRotationScale, bone.angles);
    }
    for (XmodelBone& bone : skeleton.bones) {
        size_t length = r.measureString();
        if (length > 1) {
            // Names are kept to 255 characters; a longer one is cut, and reading goes on
            // after its end.
            bone.name = r.cstring(kMaxNameLength);
            if (hitBoxAfterName)
                for (float& v : bone.hitBox)
                    v = r.f32();
        } else {
            // An empty name still has its box bytes passed over, so that the next name is read
            // from its own start.
            r.skip(length);
            if (hitBoxAfterName) r.skip(kHitBoxSize);
            bone.name = "tag_origin";
        }
    }
    for (XmodelBone& bone : skeleton.bones)
        bone.partClass = r.u8();

    // A parent index outside the skeleton makes the bone a child of bone 0, so that every
    // later reader finds the parent it names.
    for (XmodelBone& bone : skeleton.bones)
        if (bone.parent >= total) bone.parent = 0;
    // Parents must be in range by now, as PlaceBone indexes them without a check. Until this call
    // position holds the bare offset.
    PlaceBones(skeleton);
    PlaceBonesTruePose(skeleton);
    return skeleton;
}

void MultiplyQuaternions(const double a[4], const double b[4], double out[4]) {
    const double x = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    const double y = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    const double z = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    const double w = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

// The formula holds only for q of unit length. With q = (0, 0, 0.7071, 0.7071) and v = (1, 0, 0),
// u x v is (0, 0.7071, 0), the second product is (-0.5, 0, 0) and out is (0, 1, 0).
void RotateByQuaternion(const double q[4], const double v[3], double out[3]) {
    // v + 2w (u x v) + 2 u x (u x v), u the vector part of q.
    const double ux = q[0], uy = q[1], uz = q[2], w = q[3];
    const double cx = uy * v[2] - uz * v[1], cy = uz * v[0] - ux * v[2], cz = ux * v[1] - uy * v[0];
    const double ccx = uy * cz - uz * cy, ccy = uz * cx - ux * cz, ccz = ux * cy - uy * cx;
    out[0] = v[0] + 2 * (w * cx + ccx);
    out[1] = v[1] + 2 * (w * cy + ccy);
    out[2] = v[2] + 2 * (w * cz + ccz);
}

void PlaceBoneTruePose(XmodelSkeleton& skeleton, size_t i) {
    XmodelBone& bone = skeleton.bones[i];
    // Roots start the chain with no turn and no offset; their trueAngles are left as they were.
    if (i < skeleton.rootCount) {
        for (double& p : bone.truePosition)
            p = 0;
        bone.trueRotation[0] = bone.trueRotation[1] = bone.trueRotation[2] = 0;
        bone.trueRotation[3] = 1;
        return;
    }
    double own[4] = {bone.rawRotation[0] * kRawRotationScale, bone.rawRotation[1] * kRawRotationScale,
                     bone.rawRotation[2] * kRawRotationScale, 0};
    own[3] = std::sqrt(std::fabs(1 - own[0] * own[0] - own[1] * own[1] - own[2] * own[2]));
    {
        const double x = own[0], y = own[1], z = own[2], w = own[3];
        constexpr double kDegrees = 180 / 3.14159265358979323846;
        // These angles describe the bone's own turn, not the chained one: a raw z of 23170 gives z
        // and w near 0.7071, hence atan2(1, 0), which is 90 degrees. The clamp keeps rounding from
        // pushing asin out of its domain.
        bone.trueAngles[0] = std::atan2(2 * (w * x + y * z), 1 - 2 * (x * x + y * y)) * kDegrees;
        bone.trueAngles[1] = std::asin(std::clamp(2 * (w * y - z * x), -1.0, 1.0)) * kDegrees;
        bone.trueAngles[2] = std::atan2(2 * (w * z + x * y), 1 - 2 * (y * y + z * z)) * kDegrees;
    }
    // A parent after its child is not placed yet; such a bone hangs from the origin.
    const XmodelBone* parent = bone.parent < i ? &skeleton.bones[bone.parent] : nullptr;
    static const double kOrigin[3] = {0, 0, 0}, kUnturned[4] = {0, 0, 0, 1};
    const double* parentRotation = parent ? parent->trueRotation : kUnturned;
    const double* parentPosition = parent ? parent->truePosition : kOrigin;
    MultiplyQuaternions(parentRotation, own, bone.trueRotation);
    const double offset[3] = {bone.localOffset[0], bone.localOffset[1], bone.localOffset[2]};
    double turned[3];
    RotateByQuaternion(parentRotation, offset, turned);
    for (int c = 0; c < 3; ++c)
        bone.truePosition[c] = parentPosition[c] + turned[c];
}

void PlaceBonesTruePose(XmodelSkeleton& skeleton) {
    for (size_t i = 0; i < skeleton.bones.size(); ++i)
        PlaceBoneTruePose(skeleton, i);
}

// Needs PlaceBonesTruePose to have run. In the copy, localOffset and rotatedOffset stay as they
// were.
XmodelSkeleton InTruePose(const XmodelSkeleton& skeleton) {
    XmodelSkeleton shown = skeleton;
    for (XmodelBone& bone : shown.bones) {
        for (int c = 0; c < 3; ++c) {
            bone.position[c] = static_cast<float>(bone.truePosition[c]);
            bone.angles[c] = bone.trueAngles[c];
        }
    }
    return shown;
}

// Must run once per bone, as a second run would add the parent's position again. The offset is
// turned about x, then y, then z by the parent's own angles, without those of bones further up:
// (1, 0, 0) under a parent turned 90 degrees about z gives a rotatedOffset of (0, 1, 0).
void PlaceBone(XmodelSkeleton& skeleton, size_t i) {
    XmodelBone& bone = skeleton.bones[i];
    const XmodelBone& parent = skeleton.bones[bone.parent];
    const float parentPosition[3] = {parent.position[0], parent.position[1], parent.position[2]};
    for (int c = 0; c < 3; ++c)
        bone.position[c] += parentPosition[c];

    float ca = CosDegrees(parent.angles[0]), sa = SinDegrees(parent.angles[0]);
    float cb = CosDegrees(parent.angles[1]), sb = SinDegrees(parent.angles[1]);
    float cg = CosDegrees(parent.angles[2]), sg = SinDegrees(parent.angles[2]);
    float x = bone.localOffset[0], y = bone.localOffset[1], z = bone.localOffset[2];
    float y1 = y * ca - z * sa;
    float z1 = y * sa + z * ca;
    float x1 = x * cb + z1 * sb;
    float z2 = z1 * cb - x * sb;
    float x2 = x1 * cg - y1 * sg;
    float y2 = x1 * sg + y1 * cg;
    bone.rotatedOffset[0] = x2;
    bone.rotatedOffset[1] = y2;
    bone.rotatedOffset[2] = z2;
}

void PlaceBones(XmodelSkeleton& skeleton) {
    for (size_t i = 0; i < skeleton.bones.size(); ++i)
        PlaceBone(skeleton, i);
}

} // namespace corvane
