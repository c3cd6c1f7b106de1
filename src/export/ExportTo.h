#pragma once
// "Export .OBJ To ...": the files of an OBJ export taken from the obj folder to a folder of the
// user's choosing.

#include <string>
#include <vector>

namespace corvane {

// After the OBJ export of one LOD: its OBJ and MTL files (named after meshName) and the tag
// report of modelName moved from the working folder's obj folder to destination, and the
// images the LOD's materials use from its images folder; copied instead with keepCopy. Files
// already there are replaced; a file that cannot be moved stays where it is.
void MoveExportedObj(const std::string& workingFolder, const std::string& meshName,
                     const std::string& modelName, const std::vector<std::string>& images,
                     const std::string& destination, bool keepCopy);

} // namespace corvane
