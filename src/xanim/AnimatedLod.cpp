/*
 * Turns playing time into a frame number, and a frame number into a posed skeleton and skinned
 * meshes. PoseAt reads the bind skeleton and the rest meshes and writes only to its own copies of
 * them, so errors do not build up from pose to pose and frames may be asked for in any order. It
 * works in three passes: a turn and a shift for each bone, then the offsets from the parents, then
 * the vertices, which blend the moves of their bones.
 */
#include "AnimatedLod.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// The rows of the rotation matrix of a unit quaternion (x, y, z, w).
void ToMatrix(const std::array<double, 4>& q, double m[3][3]) {
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    // These rows multiply a column vector: a quarter turn about z (z and w both 0.7071) gives the
    // first row 0, -1, 0 and the second 1, 0, 0, so the x axis goes to the y axis.
    m[0][0] = 1 - 2 * (y * y + z * z);
    m[0][1] = 2 * (x * y - z * w);
    m[0][2] = 2 * (x * z + y * w);
    m[1][0] = 2 * (x * y + z * w);
    m[1][1] = 1 - 2 * (x * x + z * z);
    m[1][2] = 2 * (y * z - x * w);
    m[2][0] = 2 * (x * z - y * w);
    m[2][1] = 2 * (y * z + x * w);
    m[2][2] = 1 - 2 * (x * x + y * y);
}

} // namespace

// The skeleton and the meshes are held by reference as well as copied, so the caller's own must
// outlive this object. anim is moved from first, which is why pose_ is built from anim_; that
// relies on anim_ being declared before pose_ in the class.
AnimatedLod::AnimatedLod(XAnim anim, std::span<const XmodelMesh> meshes, const XmodelSkeleton& skeleton)
    : anim_(std::move(anim)), bind_(skeleton), pose_(anim_, skeleton), rest_(meshes),
      meshes_(meshes.begin(), meshes.end()), skeleton_(skeleton), moves_(skeleton.bones.size()) {}

double AnimatedLod::FrameAt(double seconds) const {
    const int last = anim_.keyCount() - 1;
    // With a single key there is nothing to play, and a looping animation of one key would make
    // the period 0. The negated comparison also sends a NaN time to frame 0.
    if (last <= 0 || anim_.frameRate == 0 || !(seconds > 0)) return 0;
    // The last frame shows as long as the others before the animation starts again.
    const double frames = seconds * anim_.frameRate;
    // Ten frames without looping have last = 9 and a period of 10; ten looping frames have 11
    // keys, last = 10 and the same period of 10, so key 10 is only blended towards before frame 0
    // takes over.
    const double period = anim_.looping() ? last : last + 1;
    const double frame = std::fmod(frames, period);
    // Holds the last frame for its full length: without looping, 9.6 of ten frames shows frame 9,
    // and 10.5 wraps to 0.5.
    return std::min(frame, double(last));
}

void AnimatedLod::PoseAt(double frame) {
    pose_.Pose(frame, bones_);
    const size_t boneCount = bind_.bones.size();
    for (size_t b = 0; b < boneCount; ++b) {
        // From the bind pose to the pose: turn by pose * bind^-1, about the bind position.
        const XmodelBone& rest = bind_.bones[b];
        const std::array<double, 4> bindTurn = {rest.trueRotation[0], rest.trueRotation[1],
                                                rest.trueRotation[2], rest.trueRotation[3]};
        const std::array<double, 4> turn = Multiply(bones_[b].rotation, Conjugate(bindTurn));
        Move& move = moves_[b];
        ToMatrix(turn, move.turn);
        // A point p goes to turn * (p - bind) + posed, which is turn * p + (posed - turn * bind).
        // The bracket is the same for every vertex, so it is worked out once per bone as the
        // shift.
        const std::array<double, 3> back =
            Rotate(turn, {rest.truePosition[0], rest.truePosition[1], rest.truePosition[2]});
        for (int a = 0; a < 3; ++a)
            move.shift[a] = bones_[b].position[a] - back[a];
        // The skeleton as the preview draws it: positions and the offsets from the parents.
        XmodelBone& posed = skeleton_.bones[b];
        for (int a = 0; a < 3; ++a)
            posed.position[a] = static_cast<float>(bones_[b].position[a]);
    }
    // A pass of its own, because an offset needs the parent's new position and nothing here
    // requires parents to come before their children. A parent index outside the skeleton falls
    // back to bone 0.
    for (size_t b = 0; b < boneCount; ++b) {
        XmodelBone& posed = skeleton_.bones[b];
        const XmodelBone& parent = skeleton_.bones[posed.parent < boneCount ? posed.parent : 0];
        for (int a = 0; a < 3; ++a)
            posed.localOffset[a] = b == 0 ? posed.position[a] : posed.position[a] - parent.position[a];
    }

    for (size_t m = 0; m < rest_.size(); ++m) {
        const XmodelMesh& mesh = rest_[m];
        std::vector<XmodelVertex>& out = meshes_[m].vertices;
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            const XmodelVertex& v = mesh.vertices[i];
            // The vertex's bones and weights, as the skin export takes them.
            int bones[4];
            float weights[4];
            int used = 0;
            if (mesh.rigidBone >= 0) {
                bones[used] = mesh.rigidBone;
                weights[used++] = 1;
            } else {
                // The vertex's first bone gets what the extra ones leave: extras of 0.25 and 0.25
                // leave it 0.5. Both loops stop at three extras, since the arrays hold four
                // entries.
                float own = 1;
                for (int w = 0; w < v.extraWeightCount && w < 3; ++w)
                    own -= v.extraWeights[w];
                bones[used] = v.bone;
                weights[used++] = own;
                for (int w = 0; w < v.extraWeightCount && w < 3; ++w) {
                    bones[used] = v.extraBones[w];
                    weights[used++] = v.extraWeights[w];
                }
            }
            const double p[3] = {v.position[0], v.position[1], v.position[2]};
            double position[3] = {}, normal[3] = {}, total = 0;
            for (int k = 0; k < used; ++k) {
                // Skips bones the skeleton lacks and weights that are zero, negative or NaN. The
                // total counts only what was used, so dividing by it below makes up for the
                // skipped share.
                if (bones[k] < 0 || size_t(bones[k]) >= boneCount || !(weights[k] > 0)) continue;
                const Move& move = moves_[bones[k]];
                for (int a = 0; a < 3; ++a) {
                    const double* row = move.turn[a];
                    position[a] +=
                        weights[k] * (row[0] * p[0] + row[1] * p[1] + row[2] * p[2] + move.shift[a]);
                    normal[a] +=
                        weights[k] * (row[0] * v.normal[0] + row[1] * v.normal[1] + row[2] * v.normal[2]);
                }
                total += weights[k];
            }
            XmodelVertex& posed = out[i];
            if (!(total > 0)) { // bound to no bone the skeleton has: it stays where it is
                for (int a = 0; a < 3; ++a)
                    posed.position[a] = static_cast<float>(p[a]);
                // The normal needs no write: whether a vertex has a usable bone does not change
                // with the frame, so its copy still holds the rest normal.
                continue;
            }
            for (int a = 0; a < 3; ++a) {
                posed.position[a] = static_cast<float>(position[a] / total);
                posed.normal[a] = static_cast<float>(normal[a] / total);
            }
        }
    }
}

} // namespace corvane
