#pragma once
// Models joined as the game attaches them: a head, a hat or a weapon put onto a body. Bones of
// one name are one bone; the attached model's root takes the frame of the body's bone of its
// name, or of the tag it is attached to, and its meshes, stored in that root's frame, are
// placed there and skinned to the joined skeleton.

#include "Xmodel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

// One model to attach: its descriptor and the body's tag (bone) it goes on; an empty tag
// joins it by bone names.
struct Attachment {
    std::string descriptor;
    std::string tag;
};

// A model attached to a body: the model itself, read with its skeleton, and where its bones
// and its space go in the body's joined skeleton.
struct AttachedModel {
    std::unique_ptr<CXmodel> model;
    std::vector<uint16_t> boneMap; // the model's bone -> the joined skeleton's bone
    double rotation[4] = {0, 0, 0, 1};
    double position[3] = {};
};

// Bones a joined skeleton may hold: parents are stored in a byte.
inline constexpr size_t kMaxJoinedBones = 256;

// Reads the attachment's model (of the body's version; isCoD5 as for the body) and adds its bones that the
// body lacks to the body's skeleton, placed under the bones they hang from. Fails, leaving the body as it
// was, when the model cannot be read, is of another version, names a root bone or tag the body lacks, or the
// skeleton would grow past kMaxJoinedBones.
Result<AttachedModel> JoinSkeleton(CXmodel& body, const Attachment& attachment, bool isCoD5);

// Loads the attached model's LOD of the body's LOD index (its last when it has fewer) and adds
// its meshes, placed and skinned to the joined skeleton, and their materials to the body's
// LOD, which is loaded. Fails when that LOD does not load; the body's LOD stays as loaded.
Status JoinLod(CXmodel& body, int lod, AttachedModel& attached);

} // namespace corvane
