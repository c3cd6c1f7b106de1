#pragma once
// The games' character files (raw/character/<name>.gsc): scripts that put a character
// together from a body (setModel) and the models attached to it (attach, attachHead), naming
// heads and bodies directly or through an alias list (raw/xmodelalias/<alias>.gsc, of which the
// first model is taken).

#include "Attach.h"
#include "Result.h"

#include <string>
#include <vector>

namespace corvane {

struct CharacterModels {
    std::string name;                    // the character file's name without ".gsc"
    std::string body;                    // the body's descriptor path
    std::vector<Attachment> attachments; // descriptor paths, in the file's order
    std::vector<std::string> notes;      // the models chosen from alias lists, said so
};

// Reads the character file at path; descriptors are looked for in the xmodel folder beside
// its folder, alias lists in the xmodelalias folder. Fails when the file cannot be read, sets
// no body, or names a model or alias list that is not a plain file name or not there.
Result<CharacterModels> ReadCharacterFile(const std::string& path);

} // namespace corvane
