#pragma once
// String values of other products' registry keys (the games' install folders), read from the
// registry files of the user's Wine prefix, and the prefix's Windows paths as file paths.

#include <string>

namespace corvane {

enum class RegistryRoot { CurrentUser, LocalMachine };

// The Wine prefix to read: $WINEPREFIX when set and not empty, else $HOME/.wine; empty when
// neither is known.
std::string DefaultWinePrefix();

// Reads the string value valueName (empty: the key's default value, "@" in the files) of keyPath
// (backslash-separated, e.g. "SOFTWARE\\Activision\\Call of Duty 4") under root: from system.reg of
// the prefix for LocalMachine, from user.reg for CurrentUser. Key paths and value names compare
// without regard to ASCII case. Escaped characters come back as UTF-8, other bytes as they are; a
// string holding a NUL ends there.
//
// As the 32-bit program it was, a LocalMachine key "Software\\..." that is missing is also looked for
// under "Software\\Wow6432Node\\...", and a missing key with a "Wow6432Node" component also without
// that component.
//
// False, with text empty, when the prefix, the file, the key or the value is missing, when the value
// is not a string (REG_SZ or REG_EXPAND_SZ, which is not expanded), or when it does not fit a buffer
// of 260 bytes with its terminating NUL (259 bytes of text at most).
bool ReadRegistryString(std::string& text, RegistryRoot root, const std::string& keyPath,
                        const std::string& valueName, const std::string& winePrefix = DefaultWinePrefix());

// A Windows path of the prefix ("C:\\Program Files\\x", "c:/x", "Z:") as a file path: the drive is
// <prefix>/dosdevices/<letter in lower case>: (canonical when what it links to exists), the rest with
// each '\\' turned into '/'; a trailing separator is kept. A text that is not a drive path ("C:x",
// "\\\\server\\share", "relative") and a drive without a dosdevices entry come back unchanged.
std::string WindowsPathToFilePath(const std::string& windowsPath,
                                  const std::string& winePrefix = DefaultWinePrefix());

} // namespace corvane
