/*
 * Puts one model onto a body in two steps that share an AttachedModel. JoinSkeleton reads the
 * model, finds or adds a body bone for each of its bones, and records that mapping and the place
 * of its root. JoinLod then uses both to move copies of the model's meshes into the body's space,
 * renumber their bones and append them with their materials to a loaded LOD of the body. The
 * skeleton therefore has to be joined before any LOD, and on the same body. Both steps do the
 * checks that can fail before they change the body.
 */
#include "Attach.h"

#include "Generation.h"
#include "ModelFactory.h"
#include "Skeleton.h"
#include "Text.h"

#include <algorithm>
#include <limits>
#include <map>

namespace corvane {

namespace {

// "xmodel/head" gives "xmodel" and "head", a bare "head" gives the folder ".", and "/head" gives
// "/".
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
    const size_t slash = path.find_last_of('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The bones of a skeleton by name, ignoring letter case as the game does; the first of a name.
std::map<std::string, uint16_t> BonesByName(const XmodelSkeleton& skeleton) {
    std::map<std::string, uint16_t> byName;
    for (size_t i = 0; i < skeleton.bones.size(); ++i)
        byName.emplace(AsciiLowercase(skeleton.bones[i].name), static_cast<uint16_t>(i));
    return byName;
}

// v turned by the attached model's rotation, then moved by its position when moved.
void Place(const AttachedModel& attached, float v[3], bool moved) {
    // The input is copied first, since v is both source and result.
    const double in[3] = {v[0], v[1], v[2]};
    double out[3];
    RotateByQuaternion(attached.rotation, in, out);
    for (int c = 0; c < 3; ++c)
        v[c] = static_cast<float>(out[c] + (moved ? attached.position[c] : 0));
}

// An index outside the map goes where the model's first bone went. The map must not be empty,
// which JoinSkeleton ensures by failing for a model without bones.
uint16_t MapBone(const AttachedModel& attached, long bone) {
    const std::vector<uint16_t>& map = attached.boneMap;
    return bone >= 0 && static_cast<size_t>(bone) < map.size() ? map[bone] : map[0];
}

} // namespace

Result<AttachedModel> JoinSkeleton(CXmodel& body, const Attachment& attachment, bool isCoD5) {
    std::string folder, name;
    SplitPath(attachment.descriptor, folder, name);
    // The version is read ahead of the model itself, because it decides which kind of model
    // CreateModel makes.
    const int versionByte = ReadVersionByte(attachment.descriptor);
    if (versionByte < 0) return Fail(Printable("Cannot read " + attachment.descriptor + "."));
    if (!GenerationOrNone(body.version).attaches)
        return Fail(Printable("Models of version " + std::to_string(body.version) +
                              " take no attachments; models of version " +
                              VersionsWhere([](const Generation& g) { return g.attaches; }) + " do."));
    if (versionByte != body.version)
        return Fail(Printable(attachment.descriptor + " is of version " + std::to_string(versionByte) +
                              " and cannot be attached to " + body.fileName + ", of version " +
                              std::to_string(body.version) + "."));

    AttachedModel attached;
    attached.model = CreateModel(versionByte, isCoD5, body.settings());
    CXmodel& model = *attached.model;
    if (Status opened = model.Open(folder, name); !opened) return Fail(opened.error());
    if (Status read = model.LoadDescriptor(); !read) return Fail(read.error());
    model.LoadParts();

    // Bones are added to a copy, so that a failure halfway leaves the body alone. They are only
    // appended: the body's own bone indices, which its meshes use, stay valid.
    XmodelSkeleton joined = body.skeleton;
    // Names are looked up among the bones the body had before this call, not among those added
    // below.
    const std::map<std::string, uint16_t> bodyBones = BonesByName(body.skeleton);
    auto bodyBone = [&](const std::string& boneName) -> long {
        auto found = bodyBones.find(AsciiLowercase(boneName));
        return found == bodyBones.end() ? -1 : found->second;
    };
    long tagBone = -1;
    if (!attachment.tag.empty()) {
        tagBone = bodyBone(attachment.tag);
        if (tagBone < 0)
            return Fail(Printable(body.fileName + " has no tag \"" + attachment.tag + "\" to attach " + name +
                                  " to."));
    }

    const XmodelSkeleton& own = model.skeleton;
    attached.boneMap.resize(own.bones.size());
    for (size_t i = 0; i < own.bones.size(); ++i) {
        const XmodelBone& bone = own.bones[i];
        const bool root = i < own.rootCount;
        // With a tag, the first root takes the tag's bone whatever its own name is. The other
        // bones go by name, and a further root the body lacks falls back to the tag. Without a
        // tag, a root that is not found is an error, as there is nothing to hang it from.
        long target = root && i == 0 && tagBone >= 0 ? tagBone : bodyBone(bone.name);
        if (target < 0 && root) target = tagBone;
        if (target < 0 && root)
            return Fail(Printable(body.fileName + " has no bone \"" + bone.name + "\" for the root of " +
                                  name + " to take."));
        if (target >= 0) {
            attached.boneMap[i] = static_cast<uint16_t>(target);
            continue;
        }
        // A bone the body lacks hangs from the bone its parent became, at its own offset.
        if (joined.bones.size() >= kMaxJoinedBones)
            return Fail(Printable("Attaching " + name + " to " + body.fileName +
                                  " would make a skeleton of more than " + std::to_string(kMaxJoinedBones) +
                                  " bones."));
        XmodelBone added = bone;
        // The parent's entry in the map is filled only if the parent comes earlier in the list;
        // otherwise the first bone's is used. On a body of 60 bones, a missing bone under one that
        // became 12 gets parent 12 and index 60, and its own missing child gets parent 60. The
        // limit checked above keeps these indices within a byte.
        added.parent = static_cast<uint8_t>(attached.boneMap[bone.parent < i ? bone.parent : 0]);
        for (int c = 0; c < 3; ++c)
            added.position[c] = added.localOffset[c];
        const size_t index = joined.bones.size();
        // The bone has to be in the list before it is placed, as both calls find it there by
        // index.
        joined.bones.push_back(std::move(added));
        PlaceBone(joined, index);
        PlaceBoneTruePose(joined, index);
        attached.boneMap[i] = static_cast<uint16_t>(index);
    }
    // Without this check, the lookup of entry 0 below would read past an empty map.
    if (attached.boneMap.empty()) return Fail(Printable(name + " has no skeleton to attach by."));

    // The attached model's space is its root's frame, which now stands where the body's bone is.
    const XmodelBone& frame = joined.bones[attached.boneMap[0]];
    std::copy(std::begin(frame.trueRotation), std::end(frame.trueRotation), attached.rotation);
    std::copy(std::begin(frame.truePosition), std::end(frame.truePosition), attached.position);
    joined.boneCount = static_cast<uint16_t>(joined.bones.size());
    // The body changes only here, after the last check that can fail.
    body.skeleton = std::move(joined);
    return attached;
}

Status JoinLod(CXmodel& body, int lod, AttachedModel& attached) {
    CXmodel& model = *attached.model;
    if (model.lodCount < 1) return Fail(Printable(model.path + " has no LOD to attach."));
    if (!body.surfaceObject || lod < 0 || lod >= static_cast<int>(body.lods.size()))
        return Fail(Printable("LOD " + std::to_string(lod) + " of " + body.fileName + " is not loaded."));
    // For the body's LOD 3, a model with two LODs gives its LOD 1.
    const int ownLod = std::min(lod, model.lodCount - 1);
    if (Status loaded = model.LoadSurfaces(ownLod, false); !loaded)
        return Fail(Printable("LOD " + std::to_string(ownLod) + " of the attached " + model.fileName +
                              " failed to load: " + loaded.error()));

    std::vector<XmodelMesh>& meshes = body.surfaceObject->meshes;
    const size_t bodyMeshes = body.loadedMeshes.size();
    // The mesh counts set below are 16 bits wide.
    if (bodyMeshes + model.loadedMeshes.size() > std::numeric_limits<uint16_t>::max())
        return Fail(Printable("Attaching " + model.fileName + " would make a LOD of too many meshes."));
    // Cut to the meshes loaded, so that the attached ones follow directly and mesh numbers match
    // material numbers.
    meshes.resize(bodyMeshes);
    // Each mesh is copied: the attached model keeps its own in its own space, and none is moved
    // twice when another LOD is joined.
    for (XmodelMesh mesh : model.loadedMeshes) {
        for (XmodelVertex& v : mesh.vertices) {
            Place(attached, v.position, true);
            // A normal is a direction, so it is turned but not moved.
            Place(attached, v.normal, false);
            if (mesh.rigidBone < 0) {
                v.bone = static_cast<int16_t>(MapBone(attached, v.bone));
                for (int w = 0; w < v.extraWeightCount && w < 3; ++w)
                    v.extraBones[w] = MapBone(attached, v.extraBones[w]);
            }
        }
        // The bone is mapped first, because the position is then taken from the joined skeleton
        // under the new index.
        if (mesh.rigidBone >= 0) {
            mesh.rigidBone = MapBone(attached, mesh.rigidBone);
            std::copy(std::begin(body.skeleton.bones[mesh.rigidBone].position),
                      std::end(body.skeleton.bones[mesh.rigidBone].position), mesh.rigidBonePosition);
        }
        mesh.lod = 0;
        meshes.push_back(std::move(mesh));
    }
    body.loadedMeshCount = static_cast<uint16_t>(meshes.size());
    body.surfaceObject->meshCount = body.loadedMeshCount;
    // Set once the list is complete, so that the loaded meshes include the attached ones.
    body.loadedMeshes = meshes;

    // Mesh k takes material k: the body's list is cut or filled to its meshes, the attached
    // model's follows.
    std::vector<CMaterial>& materials = body.lods[lod].materials;
    // A body with 2 meshes and 3 materials loses the third, so that the attached model's first
    // material is number 2, like its first mesh. A list that is too short is filled with default
    // materials.
    materials.resize(bodyMeshes);
    std::vector<CMaterial> own = model.lods[ownLod].materials;
    own.resize(model.loadedMeshes.size());
    materials.insert(materials.end(), own.begin(), own.end());
    body.lods[lod].materialCount = static_cast<int32_t>(materials.size());
    return {};
}

} // namespace corvane
