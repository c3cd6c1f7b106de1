#pragma once
// Choosing the model class from the first byte of a descriptor.

#include "Xmodel.h"

#include <memory>
#include <string>

namespace corvane {

// The first byte of the file at path; -1 when it cannot be read (missing, a directory, empty).
int ReadVersionByte(const std::string& path);

// A fresh model of the class for the version byte; null for any other value.
std::unique_ptr<CXmodel> CreateModel(int versionByte, bool isCoD5, const ModelSettings& settings);

} // namespace corvane
