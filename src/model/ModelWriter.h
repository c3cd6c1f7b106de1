#pragma once
// The writers behind the model's writer slots. The exporters implement it; a model without
// an attached writer writes nothing.

#include "Result.h"

#include <span>
#include <string>

namespace corvane {

class CXmodel;
class TextFile;
struct XmodelMesh;

class IModelWriter {
  public:
    virtual ~IModelWriter() = default;
    // Each write fails, naming the file and the reason, when the file could not be written.
    virtual Status WriteTagReport(const CXmodel& model, const std::string& name) = 0;
    virtual Status WriteObj(const CXmodel& model, int lod, std::span<const XmodelMesh> meshes) = 0;
    virtual Status WriteMtl(const CXmodel& model, int lod) = 0;
    virtual Status WriteMa(CXmodel& model, int lod, std::span<const XmodelMesh> meshes) = 0;
    virtual void WriteHitBoxes(const CXmodel& model, TextFile& out, bool scaled) = 0;
    virtual void WriteHitBoxCube(TextFile& out, const float box[6], const std::string& group,
                                 bool scaled) = 0;
};

} // namespace corvane
