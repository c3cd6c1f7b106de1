// Version 25 mesh files of any content, decoded against a small skeleton.
#include "model/Skeleton.h"
#include "model/XmodelCoD4.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const corvane::XmodelSkeleton skeleton = [] {
        corvane::XmodelSkeleton s;
        // The count is set apart from the vector, so both must say 3: bones 0 to 2 exist.
        s.boneCount = 3;
        s.bones.resize(3);
        return s;
    }();
    // A new surface for each setting keeps one decode's state out of the next.
    for (bool place : {false, true}) {
        corvane::ModelSettings settings;
        settings.placeRigidMeshes = place;
        corvane::CXmodelCoD4Surface surface(settings);
        (void)surface.Decode({data, size}, skeleton);
    }
    return 0;
}
