#pragma once
// One fuzz target per model generation: the first input byte picks the descriptor reader
// (even) or the mesh reader (odd) of the generation; the rest is the file.

#include "model/Xmodel.h"

#include <cstddef>
#include <cstdint>

template <typename Model, typename Surface> int FuzzGeneration(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::span<const uint8_t> file(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        Model model;
        model.folder = "/nonexistent-corvane/xmodel";
        (void)model.DecodeDescriptor(file);
        return 0;
    }
    static const corvane::XmodelSkeleton skeleton = [] {
        corvane::XmodelSkeleton s;
        s.boneCount = 3;
        s.bones.resize(3);
        s.bones[2].position[0] = 1;
        return s;
    }();
    corvane::ModelSettings settings;
    settings.placeRigidMeshes = data[0] & 2;
    settings.itemListPath = "/nonexistent-corvane/itemdb.txt";
    Surface surface(settings);
    (void)surface.Decode(file, skeleton);
    return 0;
}
