#pragma once
// The item list "itemdb.txt": which meshes of which mesh files are items.
// Each line: a mesh file name, then mesh indices, separated by commas.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

using ItemList = std::map<std::string, std::vector<int>>;

// Reads the list at path; a file that cannot be opened gives an empty list.
ItemList LoadItemList(const std::string& path = "itemdb.txt");

// The list from the text of a file. Lines end with LF or CR LF; an empty line names nothing.
ItemList ParseItemList(std::string_view text);

// Whether mesh meshIndex of the mesh file at meshFilePath is listed (the file name compared
// exactly, letter case included).
bool IsItem(const ItemList& list, const std::string& meshFilePath, int meshIndex);

} // namespace corvane
